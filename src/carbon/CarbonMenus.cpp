// The Menu Manager: reference-counted item lists, shown as a Qt pop-up menu.
#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPointer>

#include <deque>
#include <functional>

#include "carbon/CarbonObjects.h"
#include "carbon/CarbonTesting.h"

namespace carbon {
namespace detail {

// This is how the file checks that a reference names a live menu; callers treat a null result as
// an invalid menu.
MenuObj* Menu(MenuRef ref) { return Get<MenuObj>(ref); }

namespace {

// Items are 1-based, so item 1 is items[0]. Item 0, or any item past the end, gives null; a menu
// of 3 items accepts 1 to 3.
MenuItem* Item(MenuRef menu, MenuItemIndex item) {
  MenuObj* m = Menu(menu);
  if (!m || item < 1 || item > m->items.size()) return nullptr;
  return &m->items[item - 1];
}

// Queue of test hooks. Each pop-up takes the front one instead of waiting for a person, and the
// queue is never destroyed.
std::deque<std::function<testing::PopUpChoice(MenuRef)>>& PopUpHooks() {
  static auto* q = new std::deque<std::function<testing::PopUpChoice(MenuRef)>>;
  return *q;
}

// The point the last pop-up was asked to open at, kept for tests to read back.
QPoint& LastPopUpAt() {
  static QPoint at;
  return at;
}

QString ItemText(const MenuItem& it) {
  QString t = QString::fromUtf16(it.text.data(), static_cast<qsizetype>(it.text.size()));
  // Qt would take "&" as a mnemonic marker; the Menu Manager shows it as typed.
  t.replace(QLatin1Char('&'), QLatin1String("&&"));
  // Each indent level puts four spaces in front, so indent 2 adds eight.
  return QString(static_cast<int>(it.indent) * 4, QLatin1Char(' ')) + t;
}

bool IsSeparator(const MenuItem& it) {
  if (it.attributes & kMenuItemAttrSeparator) return true;
  // An item whose text is exactly "-" is a separator, unless kMenuItemAttrIgnoreMeta asks for the
  // text to be shown as typed.
  return it.text == u"-" && !(it.attributes & kMenuItemAttrIgnoreMeta);
}

// Filled by a triggered action's handler. Item 0 means nothing was chosen.
struct Choice {
  MenuRef menu = 0;
  MenuItemIndex item = 0;
};

// Fills `qm` from the menu's items; each action remembers which menu and item it stands for.
void Build(QMenu* qm, MenuRef ref, Choice* chosen, int depth) {
  MenuObj* m = Menu(ref);
  // Nesting deeper than 16 levels is cut off, which also ends any cycle of menus that contain each
  // other.
  if (!m || depth > 16) return;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    auto index = static_cast<MenuItemIndex>(i + 1);
    QAction* a;
    if (IsSeparator(it)) {
      a = qm->addSeparator();
    } else if (Menu(it.submenu)) {
      QMenu* sub = qm->addMenu(ItemText(it));
      Build(sub, it.submenu, chosen, depth + 1);
      a = sub->menuAction();
    } else {
      a = qm->addAction(ItemText(it));
      // Only ordinary items get a trigger handler, so separators and submenu titles cannot fill
      // `chosen`.
      QObject::connect(a, &QAction::triggered, qm, [chosen, ref, index] {
        chosen->menu = ref;
        chosen->item = index;
      });
    }
    // Every action is tagged, separators and submenu titles included, so FindAction can locate it.
    a->setProperty("carbonMenu", static_cast<uint>(ref));
    a->setProperty("carbonItem", static_cast<uint>(index));
    a->setEnabled(!(it.attributes & kMenuItemAttrDisabled));
    // Only the check mark is shown; other mark characters are not drawn.
    if (it.mark == checkMark) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    QFont f = a->font();
    f.setBold(it.style & bold);
    f.setItalic(it.style & italic);
    f.setUnderline(it.style & underline);
    a->setFont(f);
  }
}

// Depth-first search through the submenus for the action tagged with this menu and item.
QAction* FindAction(QMenu* qm, MenuRef menu, int item) {
  for (QAction* a : qm->actions()) {
    if (a->property("carbonMenu").toUInt() == menu && a->property("carbonItem").toInt() == item) return a;
    if (a->menu())
      if (QAction* hit = FindAction(a->menu(), menu, item)) return hit;
  }
  return nullptr;
}

void ReleaseItem(MenuItem& it) {
  MenuRef sub = it.submenu;
  // The field is cleared first, so the item no longer holds a reference that the release may free.
  it.submenu = 0;
  if (sub) ReleaseMenu(sub);
}

}  // namespace

// Builds a fresh QMenu on each call and shows it at the given global point. Returns the menu and
// 1-based item chosen, or false if nothing valid was chosen.
bool RunPopUp(MenuRef menu, int globalX, int globalY, MenuRef* outMenu, MenuItemIndex* outItem) {
  if (!Menu(menu)) return false;
  Choice chosen;
  QMenu qm;
  Build(&qm, menu, &chosen, 0);
  LastPopUpAt() = QPoint(globalX, globalY);
  // When a test hook is queued, the menu opens without blocking. The hook picks an item, and that
  // item is triggered as a click would trigger it.
  if (!PopUpHooks().empty()) {
    auto hook = std::move(PopUpHooks().front());
    PopUpHooks().pop_front();
    qm.popup(QPoint(globalX, globalY));
    testing::PopUpChoice pick = hook(menu);
    // Only an item a person could choose is chosen: a live, enabled, ordinary item.
    if (pick.item > 0)
      if (QAction* a = FindAction(&qm, pick.menu ? pick.menu : menu, pick.item))
        if (a->isEnabled() && !a->isSeparator() && !a->menu()) a->trigger();
    // Closed straight away, so no menu stays open after the simulated choice.
    qm.close();
  } else {
    // exec blocks until an item is picked or the menu is dismissed.
    qm.exec(QPoint(globalX, globalY));
  }
  // Nothing chosen, or a chosen menu no longer in the table, counts as no choice and leaves the
  // outputs untouched.
  if (!chosen.item || !Menu(chosen.menu)) return false;
  *outMenu = chosen.menu;
  *outItem = chosen.item;
  return true;
}

}  // namespace detail

using namespace detail;

OSStatus CreateNewMenu(MenuID id, MenuAttributes attributes, MenuRef* outMenu) {
  if (OSStatus f = InjectedFailure("CreateNewMenu")) return f;
  if (!outMenu) return paramErr;
  auto m = std::make_unique<MenuObj>();
  m->id = id;
  m->attributes = attributes;
  MenuRef ref = Insert(std::move(m));
  // The target is made after Insert because it needs the menu's own reference as its owner.
  Menu(ref)->target = NewTarget(ref);
  *outMenu = ref;
  return noErr;
}

OSStatus RetainMenu(MenuRef menu) {
  if (OSStatus f = InjectedFailure("RetainMenu")) return f;
  MenuObj* m = Menu(menu);
  if (!m) return errInvalidMenuRef;
  ++m->retain;
  return noErr;
}

OSStatus ReleaseMenu(MenuRef menu) {
  if (OSStatus f = InjectedFailure("ReleaseMenu")) return f;
  MenuObj* m = Menu(menu);
  if (!m) return errInvalidMenuRef;
  // Nothing is freed until the count reaches zero.
  if (--m->retain > 0) return noErr;
  // The last reference: the menu gives back what it holds of its submenus, and its target goes.
  std::vector<MenuItem> items = std::move(m->items);
  EventTargetRef target = m->target;
  Erase(menu);
  // Erasing the target drops its handler list. A later RemoveEventHandler on one of those handlers
  // finds no target and only erases the handler object.
  Erase(target);
  // Each submenu loses the reference its item held, which may free it and, in turn, its own
  // submenus.
  for (MenuItem& it : items) ReleaseItem(it);
  return noErr;
}

CFIndex GetMenuRetainCount(MenuRef menu) {
  MenuObj* m = Menu(menu);
  return m ? m->retain : 0;
}

OSStatus DuplicateMenu(MenuRef source, MenuRef* outMenu) {
  if (OSStatus f = InjectedFailure("DuplicateMenu")) return f;
  MenuObj* m = Menu(source);
  if (!m || !outMenu) return errInvalidMenuRef;
  auto copy = std::make_unique<MenuObj>();
  copy->id = m->id;
  copy->attributes = m->attributes;
  // The copied items share their submenus, so each shared submenu is retained once more for the
  // extra item holding it.
  copy->items = m->items;
  for (const MenuItem& it : copy->items)
    if (it.submenu) RetainMenu(it.submenu);
  MenuRef ref = Insert(std::move(copy));
  // The copy gets a fresh target of its own; the source's handlers are not carried over.
  Menu(ref)->target = NewTarget(ref);
  *outMenu = ref;
  return noErr;
}

MenuID GetMenuID(MenuRef menu) {
  MenuObj* m = Menu(menu);
  return m ? m->id : 0;
}

void SetMenuID(MenuRef menu, MenuID id) {
  if (MenuObj* m = Menu(menu)) m->id = id;
}

// `at` is a 0-based position clamped to the item count, so any value past the end appends.
static OSStatus InsertItem(MenuRef menu, CFStringRef text, size_t at, MenuItemAttributes attributes, MenuCommand command) {
  MenuObj* m = Menu(menu);
  if (!m) return errInvalidMenuRef;
  auto* s = Get<StringObj>(text);
  if (!s) return paramErr;
  MenuItem it;
  // The text is copied, and the item keeps no reference to the string object.
  it.text = s->text;
  it.attributes = attributes;
  it.command = command;
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(std::min(at, m->items.size())), std::move(it));
  return noErr;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand commandID, MenuItemIndex* outNewItem) {
  if (OSStatus f = InjectedFailure("AppendMenuItemTextWithCFString")) return f;
  MenuObj* m = Menu(menu);
  if (!m) return errInvalidMenuRef;
  if (OSStatus s = InsertItem(menu, text, m->items.size(), attributes, commandID)) return s;
  // The new item is last, so its 1-based index equals the new item count.
  if (outNewItem) *outNewItem = static_cast<MenuItemIndex>(Menu(menu)->items.size());
  return noErr;
}

OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand commandID) {
  if (OSStatus f = InjectedFailure("InsertMenuItemTextWithCFString")) return f;
  // afterItem is used as the 0-based insert position: 0 puts the item first, 2 puts it after the
  // second item, and anything past the end appends.
  return InsertItem(menu, text, afterItem, attributes, commandID);
}

void DeleteMenuItem(MenuRef menu, MenuItemIndex item) {
  if (!Item(menu, item)) return;
  MenuObj* m = Menu(menu);
  // A copy is taken before erasing, so its submenu can be released once the item is out of the
  // list.
  MenuItem it = m->items[item - 1];
  m->items.erase(m->items.begin() + (item - 1));
  ReleaseItem(it);
}

UInt16 CountMenuItems(MenuRef menu) {
  MenuObj* m = Menu(menu);
  return m ? static_cast<UInt16>(m->items.size()) : 0;
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText) {
  if (OSStatus f = InjectedFailure("CopyMenuItemTextAsCFString")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  // Checks run in order: a bad menu, then a bad item, then a null output. The returned string is
  // new, so the caller releases it with CFRelease.
  if (!outText) return paramErr;
  *outText = CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UInt16*>(it->text.data()),
                                          static_cast<CFIndex>(it->text.size()));
  return noErr;
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text) {
  if (OSStatus f = InjectedFailure("SetMenuItemTextWithCFString")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  auto* s = Get<StringObj>(text);
  if (!s) return paramErr;
  // The text is copied, and the caller keeps its own reference to `text`.
  it->text = s->text;
  return noErr;
}

void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* outMark) {
  // Out-of-range items read as noMark.
  if (!outMark) return;
  MenuItem* it = Item(menu, item);
  *outMark = it ? it->mark : noMark;
}

void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter mark) {
  if (MenuItem* it = Item(menu, item)) it->mark = mark;
}

// Checking sets checkMark; unchecking clears any mark, not only a check mark.
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked) { SetItemMark(menu, item, checked ? checkMark : noMark); }

OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes* outAttributes) {
  if (OSStatus f = InjectedFailure("GetMenuItemAttributes")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  if (outAttributes) *outAttributes = it->attributes;
  return noErr;
}

OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setAttributes,
                                  MenuItemAttributes clearAttributes) {
  if (OSStatus f = InjectedFailure("ChangeMenuItemAttributes")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  // Set bits are added first and clear bits removed after, so a bit named in both ends up cleared.
  it->attributes = (it->attributes | setAttributes) & ~clearAttributes;
  return noErr;
}

OSStatus GetMenuItemIndent(MenuRef menu, MenuItemIndex item, UInt32* outIndent) {
  if (OSStatus f = InjectedFailure("GetMenuItemIndent")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  if (outIndent) *outIndent = it->indent;
  return noErr;
}

OSStatus SetMenuItemIndent(MenuRef menu, MenuItemIndex item, UInt32 indent) {
  if (OSStatus f = InjectedFailure("SetMenuItemIndent")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  it->indent = indent;
  return noErr;
}

OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu) {
  if (OSStatus f = InjectedFailure("GetMenuItemHierarchicalMenu")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  if (outSubmenu) *outSubmenu = it->submenu;
  return noErr;
}

OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu) {
  if (OSStatus f = InjectedFailure("SetMenuItemHierarchicalMenu")) return f;
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  if (submenu && !Menu(submenu)) return errInvalidMenuRef;
  // A menu that would contain itself could never be shown or freed.
  if (submenu == menu) return paramErr;
  // The new submenu is retained before the old one is released, so setting the same submenu again
  // never lets it reach zero in between.
  if (submenu) RetainMenu(submenu);
  MenuRef old = it->submenu;
  it->submenu = submenu;
  if (old) ReleaseMenu(old);
  return noErr;
}

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand) {
  if (!Menu(menu)) return errInvalidMenuRef;
  MenuItem* it = Item(menu, item);
  if (!it) return menuItemNotFoundErr;
  if (outCommand) *outCommand = it->command;
  return noErr;
}

void SetItemStyle(MenuRef menu, MenuItemIndex item, StyleParameter style) {
  // Only the low seven style bits are kept.
  if (MenuItem* it = Item(menu, item)) it->style = static_cast<Style>(style & 0x7F);
}

void GetItemStyle(MenuRef menu, MenuItemIndex item, Style* outStyle) {
  if (!outStyle) return;
  // Out-of-range items report style 0.
  MenuItem* it = Item(menu, item);
  *outStyle = it ? it->style : 0;
}

SInt32 PopUpMenuSelect(MenuRef menu, short top, short left, short) {
  MenuObj* m = Menu(menu);
  if (!m) return 0;
  // The menu's own handlers decide the enabling of its items before it opens.
  SendNew(kEventClassMenu, kEventMenuEnableItems, m->target, [](EventRef) {});
  MenuRef holder = 0;
  MenuItemIndex item = 0;
  // top and left are passed as y and x, because RunPopUp takes x first.
  if (!RunPopUp(menu, left, top, &holder, &item)) return 0;
  // Packs the holding menu's ID into the high 16 bits and the item into the low 16; the holder may
  // be a submenu. Menu ID 128 with item 3 gives 0x00800003, and 0 means nothing was chosen.
  return static_cast<SInt32>((static_cast<UInt32>(static_cast<UInt16>(GetMenuID(holder))) << 16) | item);
}

namespace testing {

// Hooks are queued in order, and each RunPopUp uses the front one.
void OnNextPopUp(std::function<PopUpChoice(MenuRef)> hook) { PopUpHooks().push_back(std::move(hook)); }
int PendingPopUps() { return static_cast<int>(PopUpHooks().size()); }
void LastPopUpPoint(int& x, int& y) {
  x = LastPopUpAt().x();
  y = LastPopUpAt().y();
}

}  // namespace testing

}  // namespace carbon
