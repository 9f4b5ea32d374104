#include "speech/speech_install.h"

namespace tml::gui {

speech::SpeechController* installSpeech(FeatureShell& shell, BookshelfController* shelf,
                                        ChapterListController* chapters, speech::SpeechSetup setup) {
  return new speech::SpeechController(shell, shelf, chapters, std::move(setup));
}

}  // namespace tml::gui
