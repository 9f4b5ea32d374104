/*
 * Generates Chinese novel text from fixed word lists, drawing every name, title and paragraph from
 * a splitmix64 stream seeded by the generator's seed, a kind number for each method, and the site,
 * book and chapter (or volume). Each NovelGen method builds a fresh Rng through rngFor, so a
 * result depends only on its arguments and the seed, never on earlier calls. Within one method the
 * order of draws fixes the text: adding, removing or reordering a pick changes every later word of
 * that output. chineseNumber writes a count in Chinese numerals.
 */
#include "novel_gen.h"

#include <array>
#include <string_view>

namespace tml::devserver {
namespace {

// splitmix64: tiny, fast and good enough to pick words.
class Rng {
 public:
  explicit Rng(std::uint64_t s) : m_state(s) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& list) {
    // Takes the plain remainder, so N must be nonzero; every list here has a compile-time size
    // above zero.
    return list[next() % N];
  }
  // n must be positive; callers here pass 2, 3, 4 or 5.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t m_state;
};

// Shifts each coordinate into its own bit range before mixing it into the seed: kind from bit 56,
// site from bit 48, book from bit 24, chapter in the low bits. Book and chapter stay apart while
// both are under 2^24, which holds for the command line's limits of 1000 books and 100000
// chapters.
Rng rngFor(std::uint64_t seed, int kind, int site, int book, int chapter) {
  Rng r(seed ^ (std::uint64_t(kind) << 56) ^ (std::uint64_t(site) << 48) ^ (std::uint64_t(book) << 24) ^
        std::uint64_t(chapter));
  // Drops one output, so each caller's first pick comes from the second value of its stream.
  r.next();
  return r;
}

constexpr std::array<std::string_view, 20> kSurnames = {"林", "萧", "叶", "秦", "苏", "陆", "沈",
                                                        "顾", "江", "楚", "韩", "唐", "周", "李",
                                                        "王", "张", "陈", "赵", "白", "云"};
constexpr std::array<std::string_view, 24> kGiven = {"风", "尘", "云", "逸", "辰", "凡", "羽", "青",
                                                     "寒", "墨", "轩", "宇", "浩", "然", "雪", "瑶",
                                                     "若", "溪", "天", "明", "远", "星", "岚", "川"};
constexpr std::array<std::string_view, 16> kBookHead = {"九天", "太古", "万古", "星河", "苍穹", "乾坤",
                                                        "青云", "紫霄", "洪荒", "玄黄", "剑道", "修罗",
                                                        "长生", "逍遥", "龙城", "天命"};
constexpr std::array<std::string_view, 16> kBookTail = {"神帝", "剑尊", "仙途", "战神", "至尊", "丹师",
                                                        "霸主", "传说", "纪元", "行者", "天下", "诀",
                                                        "录",   "志",   "令",   "歌"};
constexpr std::array<std::string_view, 20> kPlaces = {
    "青云山", "落霞镇", "天机阁", "古城", "大殿", "山谷", "江边", "藏经楼", "客栈", "竹林",
    "断崖",   "演武场", "后院",   "石桥", "密林", "书院", "渡口", "城门",   "酒楼", "湖心亭"};
constexpr std::array<std::string_view, 16> kMoves = {
    "缓缓走进了", "独自来到", "悄悄离开了", "一路赶到", "转身望向", "静静站在", "飞身掠过", "抬头看着",
    "慢慢穿过",   "回到了",   "远远望见",   "守在",     "路过",     "登上了",   "找到了",   "停在"};
constexpr std::array<std::string_view, 16> kMoods = {
    "心中暗道",   "低声说道", "笑着说道", "皱眉问道", "沉声道", "轻叹一声道", "点头道",   "冷冷说道",
    "忍不住问道", "摇头道",   "朗声道",   "喃喃道",   "正色道", "淡淡一笑道", "大声喊道", "缓缓开口"};
constexpr std::array<std::string_view, 20> kSayings = {
    "此事绝不简单",           "我们明日再走", "这条路还很长",   "你终于来了",         "天色已晚，先歇一夜吧",
    "事情没有那么容易",       "我一定会回来", "不必多言",       "前面似乎有人",       "这一剑，我接下了",
    "师父说过的话，我都记得", "莫要小看了他", "机会只有一次",   "等了三年，就为今天", "先把伤养好",
    "谁也不能拦我",           "原来如此",     "今夜的风有些冷", "这是最后一战",       "走吧，天快亮了"};
constexpr std::array<std::string_view, 20> kScenes = {
    "远处传来阵阵钟声",       "山风吹过，树叶沙沙作响", "一轮明月挂在天边", "街上的行人渐渐少了",
    "雨水顺着屋檐落下",       "灯火在夜色中摇晃",       "晨雾慢慢散去",     "几只飞鸟掠过湖面",
    "空气中弥漫着淡淡的花香", "炉火烧得正旺",           "天边泛起一片红霞", "四周安静得出奇",
    "茶水已经凉了",           "院中的老树开了花",       "石阶上落满了枯叶", "江水滚滚向东流去",
    "城中一片喧闹",           "林间的小路弯弯曲曲",     "窗外下起了小雪",   "大地一片苍茫"};
constexpr std::array<std::string_view, 12> kVolumeWords = {"初入江湖", "风云再起", "少年意气", "山河万里",
                                                           "剑指苍穹", "故人归来", "暗流涌动", "一战成名",
                                                           "星火燎原", "天地无极", "重回故里", "王者之路"};

// One surname and one or two given-name characters, the second with even odds, so later picks by
// the caller shift with that coin.
std::string personName(Rng& r) {
  std::string s(r.pick(kSurnames));
  s += r.pick(kGiven);
  if (r.below(2) == 0) s += r.pick(kGiven);
  return s;
}

}  // namespace

// Works digit by digit from thousands down. A zero digit after some output sets a flag, and the
// next nonzero digit writes one 零 first: 1005 gives 一千, the two zeros set the flag, then 零五.
// Trailing zeros write nothing, so 20 gives 二十.
std::string chineseNumber(int n) {
  static constexpr std::array<std::string_view, 10> digits = {"零", "一", "二", "三", "四",
                                                              "五", "六", "七", "八", "九"};
  static constexpr std::array<std::string_view, 4> units = {"", "十", "百", "千"};
  // Zero and negatives give 零; 10000 and above fall back to Arabic digits.
  if (n <= 0) return "零";
  if (n >= 10000) return std::to_string(n);
  // Only 10 to 19 drop the leading 一 (15 gives 十五), so 110 still gives 一百一十.
  if (n >= 10 && n < 20) return std::string("十") + (n % 10 ? std::string(digits[n % 10]) : "");
  std::string out;
  bool zero = false;
  for (int u = 3; u >= 0; --u) {
    int p = 1;
    for (int i = 0; i < u; ++i) p *= 10;
    const int d = (n / p) % 10;
    if (d == 0) {
      if (!out.empty()) zero = true;
      continue;
    }
    if (zero) out += "零";
    zero = false;
    out += digits[d];
    out += units[u];
  }
  return out;
}

// Kind 1 with chapter 0; a head and a tail give 16 × 16 titles, so books can share a name.
std::string NovelGen::bookName(int site, int book) const {
  Rng r = rngFor(m_seed, 1, site, book, 0);
  return std::string(r.pick(kBookHead)) + std::string(r.pick(kBookTail));
}

std::string NovelGen::authorName(int site, int book) const {
  Rng r = rngFor(m_seed, 2, site, book, 0);
  // Four of the eight tails are empty, so about half of the draws add no suffix.
  static constexpr std::array<std::string_view, 8> tails = {"居士", "散人", "", "", "先生", "", "小道", ""};
  return personName(r) + std::string(r.pick(tails));
}

std::string NovelGen::chapterTitle(int site, int book, int chapter) const {
  Rng r = rngFor(m_seed, 3, site, book, chapter);
  // The first draw picks one of four title shapes with equal odds; shape 1 spends further draws on
  // a person name.
  switch (r.below(4)) {
    case 0:
      return std::string(r.pick(kPlaces)) + "风波";
    case 1:
      return personName(r) + std::string(r.pick(kMoves)) + std::string(r.pick(kPlaces));
    case 2:
      return std::string("夜探") + std::string(r.pick(kPlaces));
    default:
      return std::string(r.pick(kSayings));
  }
}

std::string NovelGen::volumeTitle(int site, int book, int volume) const {
  Rng r = rngFor(m_seed, 4, site, book, volume);
  return std::string(r.pick(kVolumeWords));
}

// Draws the hero's name first, then 4 to 8 paragraphs of 2 to 4 sentences each; each sentence is a
// hero action, a scene line or a quoted remark.
std::vector<std::string> NovelGen::paragraphs(int site, int book, int chapter) const {
  Rng r = rngFor(m_seed, 5, site, book, chapter);
  const std::string hero = personName(r);
  std::vector<std::string> out;
  const int count = 4 + r.below(5);
  for (int i = 0; i < count; ++i) {
    std::string p;
    const int sentences = 2 + r.below(3);
    for (int k = 0; k < sentences; ++k) {
      switch (r.below(3)) {
        case 0:
          p += hero + std::string(r.pick(kMoves)) + std::string(r.pick(kPlaces)) + "。";
          break;
        case 1:
          p += std::string(r.pick(kScenes)) + "。";
          break;
        default:
          // The hero speaks when the coin gives 1; otherwise a freshly drawn name does, which may
          // match the hero's by chance.
          p += (r.below(2) ? hero : personName(r)) + std::string(r.pick(kMoods)) + "：“" +
               std::string(r.pick(kSayings)) + "。”";
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace tml::devserver
