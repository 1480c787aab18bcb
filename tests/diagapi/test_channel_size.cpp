// The display interface joins the show channel with the size the shell made
// it: under a 2048-byte channel requests and answers go through, nothing
// longer than the channel is built or read, and nothing past its end is
// written.  The segment is mapped in whole pages, so the bytes behind it are
// visible to the test, which fills them with a pattern and checks that the
// client left them alone.
#include <gtest/gtest.h>

#include <sys/shm.h>

#include <cstring>
#include <string>
#include <vector>

#include "diagapi/ShowInterface.h"
#include "diagapi/ShowInterfacePacket.h"
#include "shell/CommunicationPacketFormat.h"
#include "tests/diagapi/client_peer.h"

namespace {

using namespace diagpeer;

constexpr size_t kSmallChannel = 2048;
constexpr size_t kPage = 4096;
constexpr unsigned char kBehind = 0xA5;

std::string Join(std::initializer_list<long long> values)
{
    std::string text;
    for (long long value : values)
        text += (text.empty() ? "" : " ") + std::to_string(value);
    return text;
}

class SmallChannel : public ClientPeer {
protected:
    void SetUp() override
    {
        ClientPeer::SetUp();
        if (HasFatalFailure())
            return;
        // The same key, now with a 2048-byte segment.
        shmdt(m_channel);
        m_channel = nullptr;
        ASSERT_EQ(shmctl(m_id, IPC_RMID, nullptr), 0);
        m_id = shmget(ChannelKey(SHOW_CHANNEL_KEY), kSmallChannel, CHANNEL_SHM_FLAGS);
        ASSERT_GE(m_id, 0);
        void *address = shmat(m_id, nullptr, 0);
        ASSERT_NE(address, reinterpret_cast<void *>(-1));
        m_channel = static_cast<unsigned char *>(address);
        memset(m_channel + kSmallChannel, kBehind, kPage - kSmallChannel);
    }

    // The bytes behind the segment still hold the pattern.
    bool BehindUntouched() const
    {
        for (size_t i = kSmallChannel; i < kPage; ++i)
            if (m_channel[i] != kBehind)
                return false;
        return true;
    }

    // Answers the request in the channel (after checking the request's code
    // and length) and waits for the next one.
    void AnswerRequest(unsigned char code, int length, const Bytes &answer)
    {
        ASSERT_TRUE(ClientSignalled()) << "no request of code " << int(code);
        EXPECT_EQ(m_channel[PACKET_CODE], code);
        EXPECT_EQ(PacketLength(m_channel, kSmallChannel), length) << "request of code " << int(code);
        EXPECT_TRUE(BehindUntouched()) << "request of code " << int(code);
        Answer(code, answer);
    }
};

TEST_F(SmallChannel, MenuAndItsAnswerGoThrough)
{
    StartReportingClient([] {
        unsigned short first = 0;
        int init = InitMenuID(0x01020304);
        int item = AddMenuTextID(0x0A0B0C0D);
        int chosen = ShowMenuGetSelectedItem(0xFF, 0xFF, &first);
        return Join({static_cast<long long>(DiagPacketLimit()), init, item, chosen, first});
    });
    Admit(m_dir.path.string());
    ASSERT_TRUE(ClientSignalled()) << "no menu";
    EXPECT_EQ(RequestBytes(), Bytes(Payload().U16(15).U8(1).U8(CPT_MENU).U8(0xFF).U8(0xFF).U8(2).ID(0x01020304).ID(
                                  0x0A0B0C0D)));
    Answer(CPT_MENU, {1, 3});
    EXPECT_EQ(ClientStatus(), 0);
    EXPECT_EQ(ReportText(), "2048 0 0 1 3");
    EXPECT_TRUE(BehindUntouched());
}

TEST_F(SmallChannel, RequestsLongerThanTheChannelAreRefused)
{
    StartReportingClient([] {
        std::string report;
        // A message box of exactly 2048 bytes (header, type, "T", the
        // message) is sent; one byte more is refused before anything is
        // written.
        const std::string fits(2048 - 4 - 1 - 2 - 1, 'm');
        report += Join({ShowMessageBox(fits.c_str(), "T", MB_TYPE_OK)});
        const std::string over(fits.size() + 1, 'm');
        report += " " + Join({ShowMessageBox(over.c_str(), "T", MB_TYPE_OK)});
        // Data stream items of 105 bytes: 19 fit behind the 6 bytes of
        // header and count (2001 bytes), the 20th does not; a last item of
        // 47 bytes fills the channel to its end.
        InitDataStream();
        const std::string value(100, 'v');
        int added = 0;
        int refused = 0;
        for (int i = 0; i < 25 && refused == 0; ++i) {
            int result = AddDataStreamItem(static_cast<unsigned>(i), value.c_str());
            if (result == 0)
                ++added;
            else
                refused = result;
        }
        const long long lengthAfterRefusal = DiagPacketLength();
        const std::string last(2048 - 2001 - 4 - 1, 'w');
        int lastItem = AddDataStreamItem(99, last.c_str());
        int beyond = DiagPacketAppendText("");
        int shown = ShowDataStream();
        report += " " + Join({added, refused, lengthAfterRefusal, lastItem, beyond, shown});
        return report;
    });
    Admit(m_dir.path.string());
    AnswerRequest(CPT_MESSAGE_BOX, 2048, {MB_ANSWER_OK});
    AnswerRequest(CPT_DATA_STREAM_EX, 2048, {0});
    EXPECT_EQ(ClientStatus(), 0) << "the client sent more or did not end";
    EXPECT_EQ(ReportText(), Join({0, DIAG_ERR_ARGUMENT, 19, -1, 2001, 0, -1, 0}));
    EXPECT_TRUE(BehindUntouched());
}

TEST_F(SmallChannel, AnswerLongerThanTheChannelIsMalformed)
{
    // The shell's answer claims more bytes than the channel has: the client
    // must not read past the segment and takes the answer as malformed.
    StartReportingClient([] {
        InitMenuID(1);
        int first = ShowMenuGetSelectedItem(0, 0, nullptr);
        InitMenuID(1);
        int second = ShowMenuGetSelectedItem(0, 0, nullptr);
        return Join({first, second});
    });
    Admit(m_dir.path.string());
    ASSERT_TRUE(ClientSignalled());
    Answer(CPT_MENU, {2, 0});
    ASSERT_TRUE(ClientSignalled());
    ASSERT_GE(PacketWrite(m_channel, kSmallChannel, 0, CPT_MENU, "\x02", 2), 0);
    PutBigEndian16(m_channel + PACKET_LENGTH, kSmallChannel + 1);
    kill(m_peer, SIGUSR1);
    EXPECT_EQ(ClientStatus(), 0);
    EXPECT_EQ(ReportText(), "2 -1");
}

}  // namespace
