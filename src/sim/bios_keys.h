// Key codes as the BIOS keyboard service gives them, for scripting the
// simulated PC.
#pragma once

#include "console/pc.h"

namespace sentrik::sim::bios {

constexpr KeyCode kEnter = 0x1C0D;
constexpr KeyCode kBackspace = 0x0E08;
constexpr KeyCode kEsc = 0x011B;
constexpr KeyCode kTab = 0x0F09;
constexpr KeyCode kCtrlC = 0x2E03;
constexpr KeyCode kCtrlBreak = 0x0000;
constexpr KeyCode kLeft = 0x4B00;
constexpr KeyCode kRight = 0x4D00;
constexpr KeyCode kUp = 0x4800;
constexpr KeyCode kDel = 0x5300;
constexpr KeyCode kF1 = 0x3B00;
constexpr KeyCode kAltX = 0x2D00;
constexpr KeyCode kDelete127 = 0x0E7F;  // Ctrl+Backspace

}  // namespace sentrik::sim::bios
