#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "library/library_types.h"

namespace tml::gui {

// Rows of the two chapter lists: the chapter list of the open book (mululv)
// and the latest-updates list (newdlv). A row's icon shows its read state;
// other features ask isRead.
class ChapterModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Kind { Mulu, Latest };
  struct Row {
    library::Chapter chapter;
    QString bookName;  // latest-updates rows only
  };

  explicit ChapterModel(Kind kind, QObject* parent = nullptr);

  Kind kind() const { return m_kind; }
  void setRows(std::vector<Row> rows);
  void clear() { setRows({}); }
  const Row& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
  int size() const { return static_cast<int>(m_rows.size()); }
  int findChapter(library::Id zhangjieId, library::Id bookId = 0) const;
  bool isRead(int i) const { return m_rows[static_cast<size_t>(i)].chapter.readState == 1; }
  // One flag per row, as the core's list rules take them.
  std::vector<bool> readFlags() const;
  void setRead(int i, bool read);
  void setAllRead(bool read);
  void insertCopy(int before, const Row& row);
  // Replaces a row's chapter after its name, volume, address or count changed.
  void setChapter(int i, const library::Chapter& chapter);
  void removeRowAt(int i);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

  static constexpr const char* kMimeType = "application/x-tomeloft-chapter-row";

 private:
  Kind m_kind;
  std::vector<Row> m_rows;
};

// "更新时间" in the platform's default short date and time format.
QString chapterTimeText(const std::string& addTime);

}  // namespace tml::gui
