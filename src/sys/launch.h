#pragma once
// The quick-launch tiles' actions: the desktop's own screenshot, recorder, downloads folder,
// calculator, system monitor, sound settings, trash and session lock.

namespace orvi::sys {

// Runs the action of tile n (1 to 8, in the tiles' order) and returns at once; a tool that is
// missing or fails to start is not reported. Other numbers do nothing.
//
// Windows opens, with the shell's "open" verb: 1 "ms-screenclip:", 2 "snippingtool.exe",
// 3 %USERPROFILE% followed by "\Downloads" (only "\Downloads" when the variable is unset or not
// valid Unicode), 4 "calc.exe", 5 "taskmgr.exe", 6 "ms-settings:sound", 7 "shell:RecycleBinFolder",
// and 8 locks the workstation (LockWorkStation; a failure is ignored).
// Linux starts the desktop's own tool for each (see sys/linux/launch_candidates.h).
void launch_tool(int n);

} // namespace orvi::sys
