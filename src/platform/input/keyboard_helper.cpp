#include "platform/input/keyboard_helper.h"

#include <new>

#include "platform/base/log.h"
#include "platform/input/text_view.h"

namespace ruvi {
namespace {

struct KeyboardHelper {
  TextFieldHandler handler = nullptr;
  TextView* view = nullptr;
  void* caller = nullptr;

  void forget() {
    if (view) view->setOnFinished({});
    handler = nullptr;
    view = nullptr;
    caller = nullptr;
  }

  void editingEnded(TextView& ended) {
    if (view != &ended || !handler) return;
    const TextFieldHandler tell = handler;
    void* const told = caller;
    // Forgotten first: the handler destroys the view, and may give the helper another.
    forget();
    tell(told, ended);
  }
};

// Never destroyed: a view may outlive the other globals at exit.
KeyboardHelper* helper = nullptr;

}  // namespace

ZunResult ui_CreateKeyboardHelper() {
  if (helper) return kOk;
  helper = new (std::nothrow) KeyboardHelper;
  if (helper) return kOk;
  logLine("Can't Create KeyboardHelper");
  return kErrOutOfMemory;
}

ZunResult ui_SetTextFieldHandler(TextFieldHandler handler, TextView& view, void* caller) {
  if (const ZunResult result = ui_CreateKeyboardHelper(); failed(result)) return result;
  // There is one keyboard: the editing that had it ends, and its caller takes what was typed there.
  if (helper->view && helper->view != &view) helper->editingEnded(*helper->view);
  helper->forget();
  helper->handler = handler;
  helper->view = &view;
  helper->caller = caller;
  view.setOwnsKeyboard(true);
  view.setOnFinished([&view] { helper->editingEnded(view); });
  return kOk;
}

void ui_ShutdownKeyboardHelper(TextView& view, void* caller) {
  if (!helper || helper->caller != caller || helper->view != &view) return;
  view.resign();
  helper->forget();
}

}  // namespace ruvi
