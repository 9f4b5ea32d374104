#pragma once

#include <QString>
#include <QTreeView>

namespace tml::gui {

// A tree view whose rows are moved by dragging them within the view. The
// subclass says whether a drop may land where the mouse is and carries it
// out; this class keeps the drag events in step with that answer.
class RowMoveView : public QTreeView {
  Q_OBJECT
 public:
  RowMoveView(const char* mimeType, QWidget* parent);

 protected:
  // Called only for drags that carry this view's rows.
  virtual bool dropAllowed(const QDropEvent* event) const = 0;
  virtual void dropRows(const QDropEvent* event) = 0;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool carriesRows(const QDropEvent* event) const;
  bool acceptable(const QDropEvent* event) const { return carriesRows(event) && dropAllowed(event); }

  QString m_mimeType;
};

}  // namespace tml::gui
