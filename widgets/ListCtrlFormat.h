// Row builders: look texts up by ID and lay them out as one list item
// (FormatText.h) for menus, trouble codes, data streams, actuation tests,
// plain texts and the box version page.
//
// Each builder writes a zero-terminated item into pDest of iSize bytes and
// returns the length written (-1 when pDest is missing or iSize < 1).
// iWidth is the list's characters per row.  IDs are 4 bytes, most
// significant first; a missing library handle finds nothing.
#pragma once

#include "resources/SearchID.h"

#define LISTCTRL_LOOKUP_SIZE 1024    // bytes of text taken from a record
#define LISTCTRL_VALUE_WIDTH 13      // value column of data streams and actuation tests
#define LISTCTRL_CODE_WIDTH 6        // code column of trouble codes
#define LISTCTRL_STATUS_WIDTH 10     // status column of trouble codes

// The ID's text as one column (mode 2).  Not found: "ID undefined." as it is.
int ListCtrlFormatMenu(const unsigned char *pID, FileIssue *pLib, char *pDest, int iSize, int iWidth);
int ListCtrlFormatStreamName(const unsigned char *pID, FileIssue *pLib, char *pDest, int iSize, int iWidth);

// Code (6) and description (width - 6), from the code ID's record (code, then
// description); with a status library also the status (10) of the status ID
// (FF FF FF FF: a blank).  pCodeText is the code the diagnostic program gave
// (may be null), used when the code ID is not found.
int ListCtrlFormatTroubleCode(const unsigned char *pCodeID, const unsigned char *pStatusID, FileIssue *pCodeLib,
                              FileIssue *pStatusLib, char *pDest, int iSize, int iWidth, const char *pCodeText);

// Name (width - 13) and value (13): the value, a blank (0x83 in Arabic) and
// the unit; only the unit when pValue is null.
int ListCtrlFormatDataStream(const char *pName, const char *pValue, const char *pUnit, char *pDest, int iSize,
                             int iWidth);

// Name (width - 13) and value (13) from the ID's record (name, then unit):
// the value, a blank and the unit.  Not found: "ID undefined." as it is.
int ListCtrlFormatActiveTest(const unsigned char *pID, const char *pValue, FileIssue *pLib, char *pDest, int iSize,
                             int iWidth);

// Turns "\n" escapes into line ends and lays the text out in place (buffer of
// iSize bytes) unless it already fits one row.  Returns the new length.
int ListCtrlFormatText(char *pText, int iSize, int iWidth);

// The box information page: labels and values side by side, entries separated
// by empty rows.  pInfo is the 44-byte box information record: software
// version (8 bytes at 0), hardware version (8 at 8), production date (15 at
// 16), serial number (13 at 31), each zero-terminated within its field or
// cut at its end.  Values are shown in the order software, hardware, serial
// number, production date, next to the four labels.
int ListCtrlFormatVersion(char *pDest, int iSize, const unsigned char *pInfo, const char *pLabel1,
                          const char *pLabel2, const char *pLabel3, const char *pLabel4);
