// Text lookup by 4-byte ID in the text libraries ("*.GAG"), and the cache of
// recently used texts of the make's general text library.
//
// Results: the number of bytes found (> 0), 0 when the ID is not there or
// the library is missing, -17 (SEARCHID_FILE_ERROR) for a read error or a
// corrupt library, -3 (SEARCHID_NO_MEMORY) when memory is short.
#pragma once

#include "resources/GagFormat.h"

#define SEARCHID_NO_MEMORY (-3)
#define SEARCHID_FILE_ERROR (-17)
#define SEARCHID_CACHE_SIZE 30     // recently used texts kept
#define SEARCHID_FIX_BUFFER 2048   // working buffer of SetFixTextIdBuffer

// Opens a library; null when it cannot be opened or its header is bad.
FileIssue *OpenFileIssueSearchID(const char *pPath);
// Closes the file and frees the handle; null is ignored.
void CloseFileIssueSearchID(FileIssue *pHandle);
FileIssue *SearchIdOpenFile(const char *pPath);
void SearchIdCloseFile(FileIssue *pHandle);

// Looks up the 4-byte ID pID and places at most iSize (clamped to 32767)
// text bytes in pBuffer, not terminated: callers clear the buffer first and
// pass one byte less than its size when they need a terminator.
int IdSearch(const unsigned char *pID, char *pBuffer, int iSize, FileIssue *pHandle);

// Opens the library at pPath, searches the ID, closes it.  0 when the
// library cannot be opened.
int FromIdGetBinaryString(const unsigned char *pID, char *pBuffer, int iSize, const char *pPath);

// The text of an ID (a number, bytes most significant first) from the
// make's general text library (FileName[FN_TEXT]), through the cache.
// Returns its length, or 0 or a negative result when nothing was found.
int GetTextFromTextLib(unsigned int uiID, char *pBuffer, int iSize);

// Cache of texts.  SearchIdFromBuffer copies the cached text of the ID (at
// most iSize bytes) and returns the count, 0 when not cached.
int SearchIdFromBuffer(const unsigned char *pID, char *pBuffer, int iSize);
// Stores a copy as the most recent entry.  0, or -1 for a length below 1, a
// missing ID or text, or memory short.
int AddIdToBuffer(const unsigned char *pID, const char *pText, int iLength);
// Loads the texts of n IDs (unsigned int, the ID as a number) from the
// general text library into fixed slots in front of the recent ones.
// Returns the number loaded; 0 (nothing changed) when n < 1 or the library
// cannot be opened.
int SetFixTextIdBuffer(int n, ...);
// Frees every cached entry and the slots (fixed slots included).
void DelIdBuffer(void);

// Builds the 4 bytes of an ID from its number (most significant first).
void SearchIdMakeId(unsigned int uiID, unsigned char *pID);
