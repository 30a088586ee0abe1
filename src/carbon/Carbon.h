#pragma once
// Our Carbon-like layer: the HIToolbox views, event handlers, Menu Manager, QuickDraw and
// CoreFoundation string calls the search field and its menu use, on Qt.
//
// Every object (view, window, menu, event, event target, handler, string) is reached through a
// 32-bit reference taken from one table; a reference is never handed out twice, so a stale one
// fails with a status instead of reaching another object. Menus and strings are reference-counted
// (Retain/Release, the Copy/Create rule: the caller owns what a Copy or Create call returns).
// Events are dispatched synchronously to a target's handlers, newest first; an answer other than
// eventNotHandledErr stops the chain.
#include <cstdint>

namespace fw {
class Window;
}

namespace carbon {

using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using SInt16 = int16_t;
using SInt32 = int32_t;
using Boolean = bool;
using OSStatus = int32_t;
using OSErr = int16_t;
using OSType = uint32_t;
using ByteCount = uint32_t;
using Size = int32_t;
using OptionBits = uint32_t;
using CGFloat = float;

using ObjectRef = uint32_t;
using HIObjectRef = ObjectRef;
using HIViewRef = ObjectRef;
using ControlRef = ObjectRef;
using WindowRef = ObjectRef;
using MenuRef = ObjectRef;
using CFStringRef = ObjectRef;
using CFTypeRef = ObjectRef;
using CFAllocatorRef = ObjectRef;
using EventRef = ObjectRef;
using EventTargetRef = ObjectRef;
using EventHandlerRef = ObjectRef;
using EventHandlerCallRef = ObjectRef;

using EventParamName = OSType;
using EventParamType = OSType;
using MenuID = SInt16;
using MenuItemIndex = UInt16;
using MenuCommand = UInt32;
using MenuAttributes = UInt32;
using MenuItemAttributes = UInt32;
using ControlPartCode = SInt16;
using ControlFocusPart = SInt16;
using ResType = OSType;
using CharParameter = SInt16;
using Style = UInt8;
using StyleParameter = SInt16;
using CFIndex = int32_t;
using CFStringEncoding = UInt32;

// Statuses.
inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus memFullErr = -108;
inline constexpr OSStatus errInvalidWindowRef = -5600;
inline constexpr OSStatus menuItemNotFoundErr = -5623;
inline constexpr OSStatus errInvalidMenuRef = -5627;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventClassInvalidErr = -9860;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHandlerAlreadyInstalledErr = -9876;
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus errUnknownControl = -30584;
inline constexpr OSStatus errDataNotSupported = -30583;
inline constexpr OSStatus errDataSizeMismatch = -30598;
inline constexpr OSStatus errCoercionFail = -1700;

// Four-character code as a value: the first character is the high byte.
constexpr OSType FourCC(const char (&s)[5]) {
  return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) | OSType(UInt8(s[3]));
}

// Event classes and kinds.
inline constexpr OSType kEventClassControl = FourCC("cntl");
inline constexpr OSType kEventClassTextField = FourCC("txfd");
inline constexpr OSType kEventClassSearchField = FourCC("srfd");
inline constexpr OSType kEventClassMouse = FourCC("mous");
inline constexpr OSType kEventClassCommand = FourCC("cmds");
inline constexpr OSType kEventClassMenu = FourCC("menu");
inline constexpr UInt32 kEventControlSetFocusPart = 7;
inline constexpr UInt32 kEventControlGetSizeConstraints = 105;
inline constexpr UInt32 kEventTextAccepted = 1;
inline constexpr UInt32 kEventTextDidChange = 3;
inline constexpr UInt32 kEventSearchFieldCancelClicked = 1;
inline constexpr UInt32 kEventMouseDown = 1;
inline constexpr UInt32 kEventMouseUp = 2;
inline constexpr UInt32 kEventMouseDragged = 6;
inline constexpr UInt32 kEventCommandProcess = 1;
inline constexpr UInt32 kEventMenuEnableItems = 8;

// Event parameters and types.
inline constexpr EventParamName kEventParamControlPart = FourCC("cprt");
inline constexpr EventParamType typeControlPartCode = FourCC("cprt");
inline constexpr EventParamName kEventParamMaximumSize = FourCC("mxsz");
inline constexpr EventParamName kEventParamMinimumSize = FourCC("mnsz");
inline constexpr EventParamType typeHISize = FourCC("hisz");
inline constexpr EventParamName kEventParamDirectObject = FourCC("----");
inline constexpr EventParamType typeHICommand = FourCC("hcmd");
inline constexpr EventParamName kEventParamMouseLocation = FourCC("mloc");
inline constexpr EventParamName kEventParamWindowMouseLocation = FourCC("wmou");
inline constexpr EventParamType typeHIPoint = FourCC("hipt");
inline constexpr EventParamName kEventParamMouseButton = FourCC("mbtn");
inline constexpr EventParamType typeMouseButton = FourCC("mbtn");

// Views.
inline constexpr OSType kHIViewWindowContentSignature = FourCC("wind");
inline constexpr ControlPartCode kControlNoPart = 0;
inline constexpr ControlPartCode kControlEditTextPart = 5;
inline constexpr ResType kControlEditTextCFStringTag = FourCC("cfst");
inline constexpr OptionBits kHISearchFieldAttributesCancel = 1u << 0;
inline constexpr OptionBits kHISearchFieldAttributesSearchIcon = 1u << 1;

// Menus.
inline constexpr MenuItemAttributes kMenuItemAttrDisabled = 1u << 0;
// A separator line, whatever the item's text.
inline constexpr MenuItemAttributes kMenuItemAttrSeparator = 1u << 6;
// The text is shown as it is: an item whose whole text is "-" is otherwise taken for a separator.
inline constexpr MenuItemAttributes kMenuItemAttrIgnoreMeta = 1u << 7;
inline constexpr CharParameter checkMark = 18;
inline constexpr CharParameter noMark = 0;
inline constexpr Style normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 16, condense = 32,
                       extend = 64;

// Strings.
inline constexpr CFAllocatorRef kCFAllocatorDefault = 0;
inline constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
inline constexpr CFStringEncoding kCFStringEncodingISOLatin1 = 0x0201;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFStringEncoding kCFStringEncodingInvalidId = 0xffffffffu;

struct CGPoint {
  CGFloat x, y;
};
struct CGSize {
  CGFloat width, height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
using HIPoint = CGPoint;
using HISize = CGSize;
using HIRect = CGRect;

struct HIViewID {
  OSType signature;
  SInt32 id;
};

struct Point {
  short v, h;
};

struct EventTypeSpec {
  UInt32 eventClass;
  UInt32 eventKind;
};

// 14 bytes as the command parameter lies in memory: attributes, command ID, menu, item.
#pragma pack(push, 2)
struct HICommand {
  UInt32 attributes;
  UInt32 commandID;
  struct {
    MenuRef menuRef;
    MenuItemIndex menuItemIndex;
  } menu;
};
#pragma pack(pop)
static_assert(sizeof(HICommand) == 14);

using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef, EventRef, void* userData);
using EventHandlerUPP = EventHandlerProcPtr;

// --- CoreFoundation strings and object references ----------------------------------------------
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UInt16* chars, CFIndex numChars);
CFIndex CFStringGetLength(CFStringRef s);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);

// --- Events ------------------------------------------------------------------------------------
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus CreateEvent(CFAllocatorRef alloc, UInt32 eventClass, UInt32 kind, double when, OptionBits flags,
                     EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           ByteCount bufferSize, ByteCount* actualSize, void* data);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
EventTargetRef HIObjectGetEventTarget(HIObjectRef object);
EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetControlEventTarget(ControlRef control);
EventTargetRef GetMenuEventTarget(MenuRef menu);

// --- Windows -----------------------------------------------------------------------------------
// The native window reference of a framework window (made on first use, the same for its life).
WindowRef GetWindowRefOf(fw::Window* w);
fw::Window* GetFrameworkWindow(WindowRef window);
OSStatus ShowHideWindowToolbar(WindowRef window, Boolean show, Boolean animate);
Boolean IsWindowToolbarVisible(WindowRef window);
// QuickDraw's current port: the window whose content coordinates LocalToGlobal converts from.
void SetPortWindowPort(WindowRef window);
WindowRef GetPortWindow();
void LocalToGlobal(Point* pt);

// --- Views -------------------------------------------------------------------------------------
OSStatus HISearchFieldCreate(const HIRect* bounds, OptionBits attributes, MenuRef searchMenu,
                             CFStringRef descriptiveText, HIViewRef* outView);
HIViewRef HIViewGetRoot(WindowRef window);
OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef* outView);
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child);
OSStatus HIViewRemoveFromSuperview(HIViewRef view);
HIViewRef HIViewGetSuperview(HIViewRef view);
OSStatus HIViewPlaceInSuperviewAt(HIViewRef view, CGFloat x, CGFloat y);
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outRect);
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* rect);
Boolean HIViewIsEnabled(HIViewRef view, Boolean* outIsLatentEnabled);
OSStatus HIViewSetEnabled(HIViewRef view, Boolean enabled);
Boolean HIViewIsVisible(HIViewRef view);
OSStatus HIViewSetVisible(HIViewRef view, Boolean visible);
Boolean HIViewIsActive(HIViewRef view, Boolean* outIsLatentActive);
OSStatus HIViewSetActivated(HIViewRef view, Boolean activated);
SInt32 HIViewGetMaximum(HIViewRef view);
OSStatus HIViewSetMaximum(HIViewRef view, SInt32 value);
SInt32 HIViewGetMinimum(HIViewRef view);
OSStatus HIViewSetMinimum(HIViewRef view, SInt32 value);
// Asks the view for its size limits with a kEventControlGetSizeConstraints event. The answer is
// reported only: nothing here applies it to the view's frame.
OSStatus HIViewGetSizeConstraints(HIViewRef view, HISize* outMin, HISize* outMax);
OSStatus HIViewGetViewForMouseEvent(HIViewRef start, EventRef event, HIViewRef* outView);
OSStatus HIViewClick(HIViewRef view, EventRef event);
OSErr GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag, Size* outMaxSize);
OSErr GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize, void* buffer,
                     Size* outActualSize);
OSErr SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size, const void* data);
WindowRef GetControlOwner(ControlRef control);
OSErr SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part);
OSStatus HISearchFieldSetSearchMenu(HIViewRef view, MenuRef menu);
OSStatus HISearchFieldGetSearchMenu(HIViewRef view, MenuRef* outMenu);
OSStatus HISearchFieldChangeAttributes(HIViewRef view, OptionBits setAttributes, OptionBits clearAttributes);
OSStatus HISearchFieldGetAttributes(HIViewRef view, OptionBits* outAttributes);
OSStatus HISearchFieldSetDescriptiveText(HIViewRef view, CFStringRef text);
OSStatus HISearchFieldCopyDescriptiveText(HIViewRef view, CFStringRef* outText);

// --- Menu Manager ------------------------------------------------------------------------------
OSStatus CreateNewMenu(MenuID id, MenuAttributes attributes, MenuRef* outMenu);
OSStatus RetainMenu(MenuRef menu);
OSStatus ReleaseMenu(MenuRef menu);
CFIndex GetMenuRetainCount(MenuRef menu);
OSStatus DuplicateMenu(MenuRef source, MenuRef* outMenu);
MenuID GetMenuID(MenuRef menu);
void SetMenuID(MenuRef menu, MenuID id);
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand commandID, MenuItemIndex* outNewItem);
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand commandID);
void DeleteMenuItem(MenuRef menu, MenuItemIndex item);
UInt16 CountMenuItems(MenuRef menu);
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText);
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);
void GetItemMark(MenuRef menu, MenuItemIndex item, CharParameter* outMark);
void SetItemMark(MenuRef menu, MenuItemIndex item, CharParameter mark);
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
OSStatus GetMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes* outAttributes);
OSStatus ChangeMenuItemAttributes(MenuRef menu, MenuItemIndex item, MenuItemAttributes setAttributes,
                                  MenuItemAttributes clearAttributes);
OSStatus GetMenuItemIndent(MenuRef menu, MenuItemIndex item, UInt32* outIndent);
OSStatus SetMenuItemIndent(MenuRef menu, MenuItemIndex item, UInt32 indent);
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu);
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu);
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand);
void SetItemStyle(MenuRef menu, MenuItemIndex item, StyleParameter style);
void GetItemStyle(MenuRef menu, MenuItemIndex item, Style* outStyle);
// Shows the menu at a global point (popUpItem placed there); the result is the menu ID of the menu
// that holds the chosen item in the high word and the item in the low word, 0 for no choice.
SInt32 PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem);

}  // namespace carbon
