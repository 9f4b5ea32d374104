#pragma once

namespace tml::app {

// The panes of the main window, as activepane names them.
enum Pane : int { NoPane = 0, ShelfPane = 1, RankingsPane = 2, LatestPane = 3, ReadingPane = 4 };

// showbar's argument for a pane: 1000, 100, 10 or 1 (0 for no pane).
int showbarCode(int pane);

// A toolbar button with this Tag shows for showbar(n) exactly when
// Tag mod (10 n) >= n; with five-digit Tags 1abcd that is digit a for pane 1,
// b for pane 2, c for pane 3 and d for pane 4.
bool tagVisible(int tag, int n);

}  // namespace tml::app
