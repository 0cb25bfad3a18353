#include "platform/services/service_layers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ruvi {
namespace {

class LayerStack final : public WindowOverlay {
 public:
  explicit LayerStack(Window* window) : window(window) {}

  void draw(const Surface& surface) override {
    for (ServiceLayer* layer : layers) layer->draw(surface);
  }
  // A layer may go, or another come, while one handles an event.
  bool handleEvent(const EventRecord& event) override {
    const std::vector<ServiceLayer*> offered(layers.rbegin(), layers.rend());
    for (ServiceLayer* layer : offered) {
      if (holds(*layer) && layer->handleEvent(event)) return true;
    }
    return false;
  }

  bool holds(const ServiceLayer& layer) const { return std::ranges::find(layers, &layer) != layers.end(); }
  bool live() const { return ui_IsLiveWindow(window); }

  // Takes the window's overlay when it is free, and gives it up once no layer is left.
  void place() {
    if (!live()) return;
    if (layers.empty()) {
      if (window->overlay() == this) window->setOverlay(nullptr);
    } else if (!window->overlay()) {
      window->setOverlay(this);
    } else if (window->overlay() == this) {
      window->refresh();
    }
  }

  Window* window;
  std::vector<ServiceLayer*> layers;  // from the bottom up
};

// A stack stays while its window lives, so that none goes while it handles an event.
std::vector<std::unique_ptr<LayerStack>>& stacks() {
  static std::vector<std::unique_ptr<LayerStack>> all;
  return all;
}

LayerStack* stackHolding(const ServiceLayer& layer) {
  for (const auto& stack : stacks()) {
    if (stack->holds(layer)) return stack.get();
  }
  return nullptr;
}

}  // namespace

void svc_ShowLayer(Window* window, ServiceLayer& layer) {
  if (!ui_IsLiveWindow(window)) return;
  if (LayerStack* old = stackHolding(layer); old && old->window != window) svc_HideLayer(layer);
  std::erase_if(stacks(), [](const auto& stack) { return !stack->live(); });
  auto found = std::ranges::find(stacks(), window, &LayerStack::window);
  if (found == stacks().end()) found = stacks().insert(stacks().end(), std::make_unique<LayerStack>(window));
  LayerStack& stack = **found;
  std::erase(stack.layers, &layer);
  stack.layers.push_back(&layer);
  stack.place();
}

void svc_HideLayer(ServiceLayer& layer) {
  LayerStack* stack = stackHolding(layer);
  if (!stack) return;
  std::erase(stack->layers, &layer);
  stack->place();
}

void svc_RedrawLayers(ServiceLayer& layer) {
  if (LayerStack* stack = stackHolding(layer); stack && stack->live() && stack->window->overlay() == stack) {
    stack->window->refresh();
  }
}

void svc_ReattachLayers() {
  for (const auto& stack : stacks()) {
    if (stack->live() && !stack->layers.empty() && !stack->window->overlay()) stack->window->setOverlay(stack.get());
  }
}

}  // namespace ruvi
