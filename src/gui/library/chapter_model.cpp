#include "library/chapter_model.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeData>

#include "app/icons.h"

namespace tml::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const QStringList& headers(ChapterModel::Kind kind) {
  static const QStringList mulu = {QStringLiteral("章节"), QStringLiteral("字数"), QStringLiteral("分卷名称"),
                                   QStringLiteral("更新时间"), QStringLiteral("下载地址")};
  static const QStringList latest = {QStringLiteral("小说"),     QStringLiteral("章节"),
                                     QStringLiteral("更新时间"), QStringLiteral("字数"),
                                     QStringLiteral("分卷名称"), QStringLiteral("目录地址")};
  return kind == ChapterModel::Mulu ? mulu : latest;
}

}  // namespace

QString chapterTimeText(const std::string& addTime) {
  const QDateTime t = QDateTime::fromString(q(addTime), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return t.isValid() ? QLocale().toString(t, QLocale::ShortFormat) : q(addTime);
}

ChapterModel::ChapterModel(Kind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

void ChapterModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int ChapterModel::findChapter(library::Id zhangjieId, library::Id bookId) const {
  for (int i = 0; i < size(); ++i) {
    const auto& c = m_rows[static_cast<size_t>(i)].chapter;
    if (c.zhangjieId == zhangjieId && (bookId == 0 || c.bookId == bookId)) return i;
  }
  return -1;
}

void ChapterModel::setRead(int i, bool read) {
  auto& c = m_rows[static_cast<size_t>(i)].chapter;
  if ((c.readState == 1) == read) return;
  c.readState = read ? 1 : 0;
  Q_EMIT dataChanged(index(i, 0), index(i, 0), {Qt::DecorationRole});
}

std::vector<bool> ChapterModel::readFlags() const {
  std::vector<bool> flags(m_rows.size());
  for (size_t i = 0; i < m_rows.size(); ++i) flags[i] = m_rows[i].chapter.readState == 1;
  return flags;
}

void ChapterModel::setAllRead(bool read) {
  for (auto& r : m_rows) r.chapter.readState = read ? 1 : 0;
  if (!m_rows.empty()) Q_EMIT dataChanged(index(0, 0), index(size() - 1, 0), {Qt::DecorationRole});
}

void ChapterModel::insertCopy(int before, const Row& row) {
  beginInsertRows({}, before, before);
  m_rows.insert(m_rows.begin() + before, row);
  endInsertRows();
}

void ChapterModel::setChapter(int i, const library::Chapter& chapter) {
  m_rows[static_cast<size_t>(i)].chapter = chapter;
  Q_EMIT dataChanged(index(i, 0), index(i, columnCount() - 1));
}

void ChapterModel::removeRowAt(int i) {
  beginRemoveRows({}, i, i);
  m_rows.erase(m_rows.begin() + i);
  endRemoveRows();
}

int ChapterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : size(); }

int ChapterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers(m_kind).size());
}

QVariant ChapterModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= size()) return {};
  const Row& r = m_rows[static_cast<size_t>(index.row())];
  const auto& c = r.chapter;
  if (role == Qt::DecorationRole && index.column() == 0)
    return listIcon(c.readState == 1 ? ListIcon::Read : ListIcon::Unread);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (m_kind == Mulu) {
    switch (index.column()) {
      case 0:
        return q(c.zhangjieName);
      case 1:
        return QString::number(c.zishutongji);
      case 2:
        return q(c.fenjuanName);
      case 3:
        return chapterTimeText(c.addTime);
      case 4:
        return q(c.zhangjieUrl);
    }
  } else {
    switch (index.column()) {
      case 0:
        return r.bookName;
      case 1:
        return q(c.zhangjieName);
      case 2:
        return chapterTimeText(c.addTime);
      case 3:
        return QString::number(c.zishutongji);
      case 4:
        return q(c.fenjuanName);
      case 5:
        return q(c.zhangjieUrl);
    }
  }
  return {};
}

QVariant ChapterModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return headers(m_kind).value(section);
}

Qt::ItemFlags ChapterModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
         Qt::ItemNeverHasChildren;
}

QStringList ChapterModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* ChapterModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kMimeType),
                QByteArray::number(static_cast<qlonglong>(row(indexes.first().row()).chapter.zhangjieId)));
  return mime;
}

}  // namespace tml::gui
