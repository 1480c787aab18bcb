// The sentences the ARVENA program composes around values: every language
// has every sentence, each one fits its language's encoding whole (a
// character without a place there would make the program fall back to
// English), keeps the value places of the English one, and the values are
// put in once, where the sentence says.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/Language.h"
#include "sim/demo/arvena/ArvenaPhrases.h"
#include "tests/sim/test_world_support.h"

namespace {

std::multiset<std::string> Places(const std::string &text)
{
    std::multiset<std::string> places;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            places.insert(text.substr(i, 2));
    return places;
}

const std::vector<std::string> kPlacesKept = {"%1", "%2", "%3", "%4", "%5", "%6", "%7", "%8", "%9"};

TEST(ArvenaPhrases, EveryLanguageHasEverySentenceInItsEncoding)
{
    for (int language : {LANG_EN, LANG_DE, LANG_FR, LANG_CN, LANG_AR}) {
        SCOPED_TRACE(GetLanguageCode(language));
        const char *charset = ArvenaPhraseCharset(language);
        ASSERT_NE(charset, nullptr);
        EXPECT_STREQ(charset, GetLanguageCharset(language)) << "the shell draws the language in this encoding";
        for (int p = 0; p < PH_COUNT; ++p) {
            const ArvenaPhrase phrase = static_cast<ArvenaPhrase>(p);
            SCOPED_TRACE(p);
            const char *source = ArvenaPhraseSource(language, phrase);
            ASSERT_NE(source, nullptr);
            ASSERT_NE(source[0], '\0');
            std::string expected;
            ASSERT_TRUE(worldtest::Convert(source, "UTF-8", charset, &expected)) << source;
            EXPECT_EQ(ArvenaPhraseText(language, phrase, kPlacesKept), expected);
            EXPECT_EQ(Places(source), Places(ArvenaPhraseSource(LANG_EN, phrase))) << source;
        }
    }
}

TEST(ArvenaPhrases, ValuesArePutInOnceWhereTheSentenceSays)
{
    EXPECT_EQ(ArvenaPhraseText(LANG_EN, PH_INJECTOR_CODED, {"3", "A7F3K9"}), "Injector 3 coded with A7F3K9.");
    EXPECT_EQ(ArvenaPhraseText(LANG_DE, PH_IDLE_SPEED_SET, {"820"}), "Leerlaufdrehzahl auf 820 1/min eingestellt.");
    // A value holding a place mark is not filled again.
    EXPECT_EQ(ArvenaPhraseText(LANG_EN, PH_INJECTOR_CODED, {"%2", "X"}), "Injector %2 coded with X.");
    // A place without a value stays visible instead of reading past the list.
    EXPECT_EQ(ArvenaPhraseText(LANG_EN, PH_INJECTOR_CODED, {"3"}), "Injector 3 coded with %2.");
    // A language without a translation gets English.
    EXPECT_EQ(ArvenaPhraseSource(LANG_JP, PH_TYRE_SET), nullptr);
    EXPECT_EQ(ArvenaPhraseText(LANG_JP, PH_TYRE_SET, {"1985"}), "Tyre circumference set to 1985 mm.");
}

}  // namespace
