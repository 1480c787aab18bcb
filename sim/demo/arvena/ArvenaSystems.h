// The control units of the ARVENA program, each a menu of its functions that
// returns when the user leaves it with BACK.
#pragma once

void ArvenaEngineMenu(void);
void ArvenaAbsMenu(void);
void ArvenaAirbagMenu(void);
void ArvenaBodyMenu(void);
void ArvenaClusterMenu(void);
// The picture page of the diagnostic socket.
void ArvenaSocketPicture(void);
