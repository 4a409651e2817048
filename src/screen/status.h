// The sysop's bars on rows 24 and 25 of the local screen, and the time
// computation behind them.
#pragma once

namespace gatehouse {

// NowMinute, DoorMinutes, MinutesUsed and TimeLeft from the clock.
void ComputeTime();

// Recomputes the time fields; when LocalDisplay is -1 draws the status bar
// and sets HelpLineShown to 0.
void DoorStatusLine();

// Flips between the status bar and the help bar.
void DoorHelpLine();

}  // namespace gatehouse
