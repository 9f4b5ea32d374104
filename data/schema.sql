-- The library: categories, books and chapters.
-- Ids come from AUTOINCREMENT so that an id is never reused: it names a book's
-- folder and a chapter's text file, and a reused id would pick up old files.
-- Names compare without regard to ASCII case; addresses compare exactly.
-- Columns no insert sets carry the defaults a new row needs.

PRAGMA journal_mode = WAL;

CREATE TABLE book_type (
  typeid   INTEGER PRIMARY KEY AUTOINCREMENT,
  typename TEXT    NOT NULL DEFAULT '' COLLATE NOCASE,
  paix     INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX book_type_paix ON book_type (paix);
CREATE INDEX book_type_typename ON book_type (typename);

CREATE TABLE book_list (
  bookid     INTEGER PRIMARY KEY AUTOINCREMENT,
  typeid     INTEGER NOT NULL DEFAULT 0,
  bookname   TEXT    NOT NULL DEFAULT '' COLLATE NOCASE,
  authorname TEXT    NOT NULL DEFAULT '' COLLATE NOCASE,
  muluurl    TEXT    NOT NULL DEFAULT '',
  downtype   INTEGER NOT NULL DEFAULT 0,
  paix       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX book_list_typeid_paix ON book_list (typeid, paix);
CREATE INDEX book_list_paix ON book_list (paix);
CREATE INDEX book_list_bookname ON book_list (bookname);

CREATE TABLE book_zhangjie (
  zhangjieid   INTEGER PRIMARY KEY AUTOINCREMENT,
  bookid       INTEGER NOT NULL,
  zhangjiename TEXT    NOT NULL DEFAULT '',
  fenjuanname  TEXT    NOT NULL DEFAULT '',
  zhangjieurl  TEXT    NOT NULL DEFAULT '',
  paix         INTEGER NOT NULL DEFAULT 0,
  zishutongji  INTEGER NOT NULL DEFAULT 0,
  addtime      TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
  readstate    INTEGER NOT NULL DEFAULT 0,
  shifuxianshi INTEGER NOT NULL DEFAULT 1
);
-- Lists, moves, navigation and downloads of one book go by paix.
CREATE INDEX book_zhangjie_bookid_paix ON book_zhangjie (bookid, paix);
-- The table-of-contents merge looks chapters up by address.
CREATE INDEX book_zhangjie_bookid_zhangjieurl ON book_zhangjie (bookid, zhangjieurl);
-- A book never holds one address twice, even if two merges ran at once.
-- Chapters without an address (imported, added by hand) are not bound by it.
CREATE UNIQUE INDEX book_zhangjie_unique_url ON book_zhangjie (bookid, zhangjieurl) WHERE zhangjieurl <> '';
-- The newest chapters of the whole library, read backwards.
CREATE INDEX book_zhangjie_addtime_paix ON book_zhangjie (addtime, paix);
-- Unread counts are read for every book of the shelf; this answers them from the index alone.
CREATE INDEX book_zhangjie_bookid_readstate ON book_zhangjie (bookid, readstate, shifuxianshi);
