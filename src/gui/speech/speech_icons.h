#pragma once

#include <QIcon>

#include "speech/speech_session.h"

namespace tml::gui::speech {

// The main bar's start/pause button: the start image while stopped or
// paused, the pause image while speaking.
const QIcon& playPauseIcon(tml::speech::SpeechState state);

// The caption toolbar's start/pause image: one for each state (stopped,
// speaking, paused). Drawn once, no image files.
const QIcon& captionStateIcon(tml::speech::SpeechState state);

}  // namespace tml::gui::speech
