/*
 * Maps main-window panes to showbar codes and decides toolbar button visibility from the digits of
 * a button's Tag.
 */
#include "app/pane_rules.h"

namespace tml::app {

int showbarCode(int pane) {
  switch (pane) {
    case ShelfPane:
      return 1000;
    case RankingsPane:
      return 100;
    case LatestPane:
      return 10;
    case ReadingPane:
      return 1;
    default:
      return 0;
  }
}

bool tagVisible(int tag, int n) {
  if (n <= 0) return false;
  // Tag 10110 with n = 100: 10110 mod 1000 is 110, at least 100, so shown; with n = 1000, 110 is
  // below 1000, so hidden.
  return tag % (10 * n) >= n;
}

}  // namespace tml::app
