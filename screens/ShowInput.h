// Input screens: the user types a number on an on-screen keypad (codes 7
// and 15) or a text from the device's input method (codes 8 and 16) into a
// one-line edit field under the program's title and prompt.  An input
// screen replaces the screen on display and stands until it is answered;
// its "OK" is greyed from then on.
//
//   7  integer: "OK", "BACK SPACE" and the digits; answer: the value,
//      unsigned 32 bits in the machine's own order.
//   15 numeric: "OK", "CANCEL", "BACK SPACE", the digits, "." and "+/-";
//      at most the packet's decimal places; answer: 0xFF (OK) or 0
//      (CANCEL), then the text.
//   8  text: "OK", "BACK SPACE"; answer: the text.
//   16 text with cancel: "OK", "CANCEL", "BACK SPACE"; answer: 0xFF or 0,
//      then the text.
// The text screens take characters and the Enter, Escape and backspace keys
// (the show window's key handling); their buttons press those keys.
#pragma once

#include <cstdint>
#include <string>

#include "widgets/ListCtrl.h"

#define INPUT_PROMPT_SIZE 1024      // bytes of a laid-out prompt
#define INPUT_TEXT_MAX 36           // characters an edit text holds at most
#define INPUT_KEYPAD_MAX 9          // characters the keypads type
#define INPUT_NO_DECIMAL_LIMIT 99   // s_iDecimalDigits of the integer screen
#define INPUT_ENGLISH_IME_VERSION 20040621  // input method servers after it have English entry

// Builders (the show window's dispatch), from its packet copy.
void OnCreateInputBox(void);       // 7
void OnCreateInputString(void);    // 8
void OnCreateInputNumeric(void);   // 15
void OnCreateInputStringEx(void);  // 16

// First bar: "OK", "BACK SPACE" (codes 7 and 8) and "OK", "CANCEL",
// "BACK SPACE" (codes 15 and 16).
void OnLButtonUp_OKBACKSPACE(int iItem);
void OnLButtonUp_OkCancelBack(int iItem);
void OnPreDraw_OKBACKSPACE(ListCtrl *pList);
void OnPreDraw_OkCancelBack(ListCtrl *pList);
// Keypad rows: "1" to "5" (and "."), "6" to "9", "0" (and "+/-").
void OnLButtonUp_12345(int iItem);
void OnLButtonUp_67890(int iItem);

// Enter and Escape on a number screen act as its "OK" and (code 15)
// "CANCEL".
void OnNumberInputKey(int iScanCode);

// The edit text of the input screen (empty without one); setting it cuts it
// to INPUT_TEXT_MAX characters.
std::string InputEditText(void);
void InputSetEditText(const std::string &text);

// The digits of a text as a number; -1 when the text is empty or holds
// anything but the digits 0 to 9.  Too many digits give INT64_MAX.
int64_t My_atoll(const char *pText);
// Switches the device's input method to English text entry (when its
// server is recent enough to have it).
void EnableEnglishIME(void);
