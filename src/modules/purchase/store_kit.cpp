// The IosStoreKit script class: product details, purchases and their restoring through the platform's store. A
// finished transaction goes to the script's handler; one that finds no handler stays in the store's queue, and comes
// again once a handler is set, so that no purchase is lost.
#include <fmt/format.h>

#include <algorithm>

#include "modules/common/service_module.h"
#include "modules/modules.h"
#include "platform/base/log.h"
#include "platform/services/services.h"

namespace ruvi {
namespace {

constexpr size_t kMaxIdentifier = 256;

// Indexed by the numeric value of a transaction's state, so the order must follow that enum and a
// new state needs a row here.
constexpr std::string_view kStateSymbols[] = {
    "SKPaymentTransactionStatePurchased",
    "SKPaymentTransactionStateFailed",
    "SKPaymentTransactionStateRestored",
};

class StoreKitScript final : public ScriptClass<StoreKitScript> {
 public:
  static constexpr ZunID kClassId = ZunID("07DEF663-11BF-43A5-A729-8F7387B0E73E");
  explicit StoreKitScript(IZunCallback& callback) : ScriptClass(callback), pump_(callback) {}
  // Only the instance that is the current observer detaches, so the end of an older one does not
  // cut off its successor. The detaching is needed because the store's callback holds a plain
  // pointer to this object.
  ~StoreKitScript() override {
    if (observer_ != this) return;
    observer_ = nullptr;
    if (StoreService* store = svc_GetStoreService()) store->setObserver(nullptr);
  }

  // requestProductDetails(list of identifiers, handler)
  ZunResult requestProductDetails(ZunMmCallInfo& call) {
    StoreService* store = svc_GetStoreService();
    // The first argument is the script object itself, so the list and the handler make three. Here
    // and below, a call that cannot be carried out still returns kOk, so the script gets no error.
    if (!store || call.args.size() < 3) return kOk;
    const int32_t count = lists().Count(call.args[1]);
    std::vector<std::string> identifiers;
    // The store is asked for a set: an identifier given twice is one product.
    for (int32_t i = 1; i <= count; ++i) {
      ScriptValue item;
      lists().GetAt(call.args[1], i, item);
      std::string identifier = svc_TextArgument(utils(), item, kMaxIdentifier);
      if (std::ranges::find(identifiers, identifier) == identifiers.end()) identifiers.push_back(std::move(identifier));
    }
    // Nothing is stored until both checks pass: a bad call leaves the handler of an earlier
    // request in place.
    Symbol handler = kNoSymbol;
    if (identifiers.empty() || failed(utils().ValueToSymbol(call.args[2], handler))) return kOk;
    productDetailsHandler_ = handler;
    productDetailsMovie_ = svc_ActiveMovie(callback());
    // The answer comes later, so the callback holds a Ref that keeps this object alive until then.
    // The handler is read from the object when the answer arrives: if a second request has been
    // made meanwhile, its handler gets both answers.
    store->requestProducts(identifiers, [self = Ref(this)](ServiceError error, std::vector<StoreProduct> products,
                                                           std::vector<std::string> invalid) {
      // On an error the script's handler is not called; the log is the only trace.
      if (error) return logLine("Product request failed {}", *error);
      self->answerProducts(products, invalid);
    });
    return kOk;
  }

  // Only starts the payment. The outcome reaches the script through the observer, which
  // setTransactionHandler or restoreTransactions installs, not this method.
  ZunResult makePurchase(ZunMmCallInfo& call) {
    StoreService* store = svc_GetStoreService();
    if (store && store->canMakePayments()) {
      store->addPayment(svc_StageWindow(callback()), svc_TextArgument(utils(), call.args[1], kMaxIdentifier));
    }
    return kOk;
  }

  ZunResult restoreTransactions(ZunMmCallInfo&) {
    if (StoreService* store = svc_GetStoreService()) {
      // Observing comes first, so that the restored transactions find an observer. Without a
      // handler they are left unfinished by transactionCompleted.
      observe(*store);
      store->restoreCompletedTransactions();
    }
    return kOk;
  }

  // The handler and its movie are stored before observing starts, so that a transaction delivered
  // at once already finds them. An argument that is no symbol leaves the previous handler in
  // place.
  ZunResult setTransactionHandler(ZunMmCallInfo& call) {
    Symbol handler = kNoSymbol;
    if (failed(utils().ValueToSymbol(call.args[1], handler))) return kOk;
    completeHandler_ = handler;
    completeMovie_ = svc_ActiveMovie(callback());
    if (StoreService* store = svc_GetStoreService()) observe(*store);
    return kOk;
  }

  static constexpr MessageRow<StoreKitScript> kMessages[] = {
      {"new object me"},
      {"requestProductDetails object me,* -- fetch product details", &StoreKitScript::requestProductDetails},
      {"makePurchase object me,string key -- make an in app purchase", &StoreKitScript::makePurchase},
      {"restoreTransactions object me -- displays default leaderboard view", &StoreKitScript::restoreTransactions},
      {"-- event handlers --"},
      {"setTransactionHandler object me,symbol sym -- displays default leaderboard view",
       &StoreKitScript::setTransactionHandler},
  };

 private:
  void add(const ScriptValue& entry, std::string_view key, const ScriptValue& value) {
    lists().AddProp(entry, symbolValue(key), value);
  }

  // Hands the handler one list with a property list per product. Identifiers the store did not
  // recognise are only logged, so a request with no valid product yields an empty list.
  void answerProducts(const std::vector<StoreProduct>& products, const std::vector<std::string>& invalid) {
    ScriptValue list;
    lists().NewList(list);
    for (const StoreProduct& product : products) {
      ScriptValue entry;
      lists().NewPropList(entry);
      add(entry, "localizedDescription", utils().StringToValue(product.description));
      add(entry, "localizedTitle", utils().StringToValue(product.title));
      add(entry, "price", utils().FloatToValue(product.price));
      add(entry, "productIdentifier", utils().StringToValue(product.identifier));
      add(entry, "currencyString", utils().StringToValue(product.currencyText));
      lists().Append(list, entry);
    }
    for (const std::string& identifier : invalid) logLine("Invalid product id:{}", identifier);
    svc_CallMovieHandler(callback(), productDetailsMovie_.get(), productDetailsHandler_, ValueSpan(&list, 1));
  }

  // The store has one observer: the instance that asked last.
  void observe(StoreService& store) {
    // Records who must detach later. The callback takes a plain pointer, since a Ref held by the
    // store would keep this object from being destroyed while it is the observer.
    observer_ = this;
    store.setObserver([this](const StoreTransaction& transaction) { transactionCompleted(transaction); });
  }

  // Finished only once a handler has heard of it.
  void transactionCompleted(const StoreTransaction& transaction) {
    if (completeHandler_ == kNoSymbol) return;
    // The handler runs script code that may drop the last reference to this object, so one is held
    // until the method returns.
    const Ref<StoreKitScript> keep(this);
    ScriptValue entry;
    lists().NewPropList(entry);
    add(entry, "transactionState", symbolValue(kStateSymbols[static_cast<size_t>(transaction.state)]));
    add(entry, "transactionIdentifier", utils().StringToValue(transaction.transactionId));
    add(entry, "productIdentifier", utils().StringToValue(transaction.productId));
    // A handler that fails counts as not having heard: the transaction is not finished and stays
    // with the store.
    if (failed(svc_CallMovieHandler(callback(), completeMovie_.get(), completeHandler_, ValueSpan(&entry, 1)))) return;
    if (StoreService* store = svc_GetStoreService()) store->finishTransaction(transaction.transactionId);
  }

  ServiceAnswerPump pump_;
  // Each handler is the movie's whose script named it.
  Symbol completeHandler_ = kNoSymbol;
  Ref<IZunVtMovie> completeMovie_;
  Symbol productDetailsHandler_ = kNoSymbol;
  Ref<IZunVtMovie> productDetailsMovie_;
  // Shared by all instances and only compared with this, never dereferenced.
  static inline StoreKitScript* observer_ = nullptr;
};

ZunResult registerStoreKit(RegCache& cache, IZunCallback&) {
  registerScript<StoreKitScript>(cache, fmt::format("plix IosStoreKit -- version {}", kModuleVersion),
                                 Safety::UnrestrictedOnly);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<StoreKitScript>()};

}  // namespace

const ModuleRow kPurchaseModule = {"IosStoreKit", kClasses, &registerStoreKit};

}  // namespace ruvi
