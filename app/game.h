// Game initialisation and release.
//
// InitGame turns a process whose window and devices exist into a game ready to run its first script;
// ReleaseGame undoes it once, at the close. The game state exists only between a successful InitGame and
// ReleaseGame.
#pragma once

// 1 ready, 0 failed (what was taken so far is freed).
int InitGame();

// Writes the system save and frees what the game holds. Does nothing unless InitGame succeeded; runs once.
void ReleaseGame();

// 1 between a successful InitGame and ReleaseGame.
int GameReady();
