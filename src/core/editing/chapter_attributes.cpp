/*
 * Gives captions for the chapter-attribute modes and saves a chapter's name, volume and address.
 * Modify updates the target chapter. Add inserts a new chapter. Insert also inserts one, then
 * hands it to zjmovesql with the target.
 */
#include "editing/chapter_attributes.h"

#include "library/library_db.h"

namespace tml::editing {

std::string_view modeCaption(AttributesMode mode) {
  switch (mode) {
    case AttributesMode::Modify:
      return "修改";
    case AttributesMode::Add:
      return "新增";
    case AttributesMode::Insert:
      return "插入";
  }
  return {};
}

AttributesResult saveChapterAttributes(library::LibraryDb& db, AttributesMode mode, library::Id bookId,
                                       std::optional<library::Id> target, const ChapterFields& fields,
                                       bool storing) {
  AttributesResult result;
  if (fields.zhangjieName.empty()) {
    result.outcome = AttributesOutcome::EmptyName;
    return result;
  }
  // Without storing, only the name is checked, and Saved is reported with nothing written.
  if (!storing) {
    result.outcome = AttributesOutcome::Saved;
    return result;
  }
  if (mode == AttributesMode::Modify) {
    if (!target || !db.updateChapterNamesAndUrl(bookId, *target, fields.zhangjieName, fields.fenjuanName,
                                                fields.zhangjieUrl)) {
      // A missing target or a failed update returns the result with its default outcome.
      return result;
    }
    result.outcome = AttributesOutcome::Saved;
    return result;
  }
  if (mode == AttributesMode::Insert && !target) return result;

  library::NewChapter chapter;
  chapter.bookId = bookId;
  chapter.zhangjieName = fields.zhangjieName;
  chapter.fenjuanName = fields.fenjuanName;
  chapter.zhangjieUrl = fields.zhangjieUrl;
  if (!db.insertChapter(chapter)) return result;
  // The new chapter is read back as the book's newest, which gives the zhangjieId the move needs.
  auto newest = db.newestChapter(bookId);
  if (!newest || !*newest) return result;
  result.added = **newest;
  // A failed move still counts as Saved: the chapter exists with moved left false and its paix
  // unchanged.
  if (mode == AttributesMode::Insert && db.zjmovesql(bookId, result.added->zhangjieId, *target)) {
    result.moved = true;
    if (auto paix = db.chapterPaix(bookId, result.added->zhangjieId); paix && *paix)
      result.added->paix = **paix;
  }
  result.outcome = AttributesOutcome::Saved;
  return result;
}

}  // namespace tml::editing
