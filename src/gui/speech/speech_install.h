#pragma once

#include "speech/speech_controller.h"

namespace tml::gui {

class BookshelfController;
class ChapterListController;
class FeatureShell;

// Adds reading aloud to the main window (owned by it): the speech buttons of
// the bottom bar, the volume slider, the reading commands of the bookshelf
// menu, the chapter menu and the toolbar, the caption window and its hot
// key, and the boss key's pause. It reads the bookshelf's selected book and
// the selected chapter of the open book's list.
speech::SpeechController* installSpeech(FeatureShell& shell, BookshelfController* shelf,
                                        ChapterListController* chapters, speech::SpeechSetup setup = {});

}  // namespace tml::gui
