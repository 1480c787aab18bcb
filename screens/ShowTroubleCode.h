// The trouble code screen (codes 2 and 14): the fault codes a diagnostic
// program read from the vehicle, each with its description and status.  The
// screen only displays; BACK is its one answer (the toolbar).
#pragma once

#define TROUBLE_CODE_ROW_SIZE 1024  // bytes of one laid-out code row

// Builds the trouble code screen from the packet copy of the show window.
void OnCreateTroubleCode(void);

// The number of whole entries of a trouble code packet (code 2 or 14): its
// count, or fewer when the packet ends before them; 0 for other codes.
int TroubleCodeEntries(const unsigned char *pPacket);
// Entry k of a trouble code packet: its two IDs and, for code 14, its code
// text (null for code 2).  False when the entry is not wholly inside.
bool TroubleCodeEntry(const unsigned char *pPacket, int k, const unsigned char **ppCodeID,
                      const unsigned char **ppStatusID, const char **ppCodeText);
