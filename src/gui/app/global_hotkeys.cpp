/*
 * Registers system-wide hot keys as X11 passive grabs on the root window and turns matching
 * presses, seen through a native event filter, into activated(id). newhotkey parses the option
 * text, maps it to a keysym and then to a keycode, grabs it under each lock combination and
 * records the grab in m_keys. unregister releases those grabs, and the filter compares each press
 * with m_keys. Without an X11 connection the filter is not installed and every registration
 * returns false.
 */
#include "app/global_hotkeys.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace tml::gui {

namespace {

// Null when there is no application or the platform is not X11, which is what turns the hot keys
// off elsewhere.
xcb_connection_t* x11Connection() {
  auto* x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.rem ? it.data->root : 0;
}

// Caps Lock and Num Lock must not change what a hot key is, so each grab is
// repeated with them.
constexpr unsigned kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only these modifiers are compared on a press, so Caps Lock and Num Lock bits are ignored; MOD_4
// stays in, so a press that also holds it does not match a grab made without it.
constexpr unsigned kRelevantMasks =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

unsigned keysymFor(const app::HotKey& key) {
  if (key.functionKey) return 0xFFBE + static_cast<unsigned>(key.functionKey) - 1;  // XK_F1..
  const char32_t c = key.character;
  // An upper-case letter maps to the lower-case keysym, the symbol found unshifted on the key; for
  // example 'B' gives 'b'. Past Latin-1 the X11 Unicode keysym form is used.
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c < 0x100) return c;  // Latin-1 keysyms equal their code points
  return 0x01000000u | c;
}

}  // namespace

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent) {
  if (x11Connection()) QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKeys::~GlobalHotKeys() {
  unregisterAll();
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Fetches the whole keyboard mapping on each call and returns the first keycode whose first two
// keysym columns hold the wanted symbol; 0 means no connection, no reply or no such key. The
// unique_ptr frees the reply on every path.
unsigned GlobalHotKeys::keycodeFor(const app::HotKey& key) const {
  xcb_connection_t* c = x11Connection();
  if (!c) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto cookie = xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count));
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_keyboard_mapping_reply(c, cookie, nullptr), &std::free);
  if (!reply) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
  const int per = reply->keysyms_per_keycode;
  const unsigned want = keysymFor(key);
  for (int k = 0; k < count; ++k) {
    // Only the unshifted and shifted symbols of a key count.
    for (int col = 0; col < per && col < 2; ++col)
      if (syms[k * per + col] == want) return static_cast<unsigned>(first + k);
  }
  return 0;
}

bool GlobalHotKeys::newhotkey(int id, const QString& text) {
  // The old grab goes first, so a failed registration leaves the id unregistered instead of
  // keeping its previous key.
  unregister(id);
  const auto key = app::parseHotKey(text.toStdString());
  xcb_connection_t* c = x11Connection();
  if (!key || !c) return false;
  const unsigned keycode = keycodeFor(*key);
  if (!keycode) return false;
  unsigned mods = 0;
  if (key->shift) mods |= XCB_MOD_MASK_SHIFT;
  if (key->ctrl) mods |= XCB_MOD_MASK_CONTROL;
  if (key->alt) mods |= XCB_MOD_MASK_1;
  const xcb_window_t root = rootWindow(c);
  // All four lock variants are tried even after one fails, so the release below can ungrab all of
  // them the same way.
  bool ok = true;
  for (unsigned lock : kLockMasks) {
    auto cookie =
        xcb_grab_key_checked(c, 1, root, static_cast<uint16_t>(mods | lock),
                             static_cast<xcb_keycode_t>(keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
      std::free(err);
      ok = false;
    }
  }
  if (!ok) {
    // Another program holds the combination: release what we got, silently.
    for (unsigned lock : kLockMasks)
      xcb_ungrab_key(c, static_cast<xcb_keycode_t>(keycode), root, static_cast<uint16_t>(mods | lock));
    xcb_flush(c);
    return false;
  }
  xcb_flush(c);
  m_keys[id] = {keycode, mods};
  return true;
}

void GlobalHotKeys::unregister(int id) {
  auto it = m_keys.find(id);
  if (it == m_keys.end()) return;
  if (xcb_connection_t* c = x11Connection()) {
    const xcb_window_t root = rootWindow(c);
    for (unsigned lock : kLockMasks)
      xcb_ungrab_key(c, static_cast<xcb_keycode_t>(it->second.keycode), root,
                     static_cast<uint16_t>(it->second.modifiers | lock));
    xcb_flush(c);
  }
  m_keys.erase(it);
}

// Each pass removes the first entry through unregister, so the loop ends once the map is empty.
void GlobalHotKeys::unregisterAll() {
  while (!m_keys.empty()) unregister(m_keys.begin()->first);
}

std::pair<unsigned, unsigned> GlobalHotKeys::grabOf(int id) const {
  auto it = m_keys.find(id);
  return it == m_keys.end() ? std::pair<unsigned, unsigned>{0, 0}
                            : std::pair<unsigned, unsigned>{it->second.keycode, it->second.modifiers};
}

bool GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || m_keys.empty()) return false;
  auto* ev = static_cast<xcb_generic_event_t*>(message);
  // The top bit of response_type marks an event sent by another client; masking it lets such
  // presses match too.
  if ((ev->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
  const unsigned state = key->state & kRelevantMasks;
  for (const auto& [id, grab] : m_keys) {
    if (grab.keycode == key->detail && grab.modifiers == state) {
      Q_EMIT activated(id);
      // Returning true stops Qt from handling the press further; only the first matching id fires.
      return true;
    }
  }
  return false;
}

}  // namespace tml::gui
