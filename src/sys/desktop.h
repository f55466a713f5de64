#pragma once
// Desktop integration: the tray icon and menu, the double-Ctrl shortcut, full-screen detection,
// start with login, opening and revealing paths.

#include "sys/autostart.h"
#include "sys/fullscreen.h"
#include "sys/keyboard_hook.h"
#include "sys/shell.h"
#include "sys/tray.h"
