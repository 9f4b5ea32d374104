#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>

#include "app/hotkey.h"

namespace tml::gui {

// The three system-wide hot keys (1 show, 2 caption, 3 boss key). On X11 each
// is a passive key grab on the root window; a key press of a grabbed
// combination reaches the program wherever the focus is. Where the platform
// has no such grabs (Wayland, offscreen) registering fails silently.
class GlobalHotKeys : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit GlobalHotKeys(QObject* parent = nullptr);
  ~GlobalHotKeys() override;

  // newhotkey: unregisters id, then registers it from an option text such as
  // "Alt+B". False when the text names no key or the combination is taken.
  bool newhotkey(int id, const QString& text);
  void unregister(int id);
  void unregisterAll();
  bool isRegistered(int id) const { return m_keys.count(id) > 0; }
  // The key code and modifier mask of a registered id (0, 0 when none).
  std::pair<unsigned, unsigned> grabOf(int id) const;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 Q_SIGNALS:
  void activated(int id);

 private:
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
  };
  unsigned keycodeFor(const app::HotKey& key) const;

  std::map<int, Grab> m_keys;
};

}  // namespace tml::gui
