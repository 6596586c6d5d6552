#pragma once
// Module2: the program's whole link to the media control interface. Keeps no state: what is
// open and playing lives in the interface, under the alias.

#include <QString>

#include "platform/platform.h"

namespace quorvane {

// Opens MediaPath by its short path under Alias and plays it from its start. True when both
// commands were carried out. No error handling of its own: a short path that leaves no NUL in
// its buffer fails with err::kInvalidArgument, before any command is sent.
bool PlayMedia(Platform& platform, const QString& MediaPath, const QString& Alias);

// Stops and closes whatever is open under Alias; the answers are not looked at.
void StopMedia(Platform& platform, const QString& Alias);

}  // namespace quorvane
