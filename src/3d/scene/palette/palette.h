// A palette is a table of named, counted scene objects under small integer ids. Names are found in any case; id 0
// is the default entry, which only the palette's own default operations may change; freed ids are handed out again,
// the latest freed first. In copy naming every added name gets "-copy" and a number, so that code that makes more
// objects under names already present gets names of their own.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/scene/palette/id_index.h"
#include "3d/scene/palette/name_table.h"

namespace ruvi {

class QLXPalette : virtual public QLXUnknown {
 public:
  virtual QLXRESULT Initialize(uint32_t size, uint32_t grow) = 0;
  // Answers 4, a success that adds nothing, when the name is present already (in any case).
  virtual QLXRESULT Add(const std::string& name, uint32_t* id) = 0;
  virtual QLXRESULT Find(const std::string& name, uint32_t* id) = 0;
  // The lowest id that holds this very object.
  virtual QLXRESULT FindByResourcePtr(const QLXUnknown* object, uint32_t* id) = 0;
  virtual QLXRESULT GetName(uint32_t id, std::string* out) = 0;
  virtual QLXRESULT GetPaletteSize(uint32_t* count) = 0;
  virtual QLXRESULT DeleteByName(const std::string& name) = 0;
  virtual QLXRESULT DeleteById(uint32_t id) = 0;
  // 0x82030002 with a null object when the entry has a name but no object.
  virtual QLXRESULT GetResourcePtr(uint32_t id, Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT SetResourcePtr(uint32_t id, QLXUnknown* object) = 0;
  // Moves the entries in use to ids 0, 1, 2... in their order; map receives the new id of every old id.
  virtual QLXRESULT Compact(std::vector<uint32_t>* map) = 0;
  virtual QLXRESULT SetDefault(const std::string& name) = 0;
  virtual QLXRESULT SetDefaultResourcePtr(QLXUnknown* object) = 0;
  virtual QLXRESULT DeleteDefault() = 0;
  // Walking: First, then Next until 0x82030001, which is the normal end.
  virtual QLXRESULT First(uint32_t* id) = 0;
  virtual QLXRESULT Last(uint32_t* id) = 0;
  virtual QLXRESULT Next(uint32_t* id) = 0;
  virtual QLXRESULT Previous(uint32_t* id) = 0;

  // The entry's object as one of its interfaces: 0x80000001 and null when it has not that interface.
  template <class I>
  QLXRESULT GetResourcePtr(uint32_t id, Ref<I>* out) {
    if (!out) return qlx::kNullPointer;
    *out = nullptr;
    Ref<QLXUnknown> object;
    const QLXRESULT result = GetResourcePtr(id, &object);
    if (qlxFailed(result) || result == qlx::kPaletteEntryEmpty) return result;
    *out = qlxQuery<I>(object);
    return *out ? qlx::kOk : qlx::kNotSupported;
  }
};

class QLXUniqueModePalette : virtual public QLXPalette {
 public:
  virtual QLXRESULT BeginCopyNaming() = 0;
  virtual QLXRESULT EndCopyNaming() = 0;
  virtual QLXRESULT GetCopyNaming(bool* out) = 0;
};

namespace qlx {
inline constexpr QLXRESULT kNameAlreadyPresent = 4;
}

class CQLXPalette final : public QLXUniqueModePalette {
 public:
  ~CQLXPalette() override;

  using QLXPalette::GetResourcePtr;
  QLXRESULT Initialize(uint32_t size, uint32_t grow) override;
  QLXRESULT Add(const std::string& name, uint32_t* id) override;
  QLXRESULT Find(const std::string& name, uint32_t* id) override;
  QLXRESULT FindByResourcePtr(const QLXUnknown* object, uint32_t* id) override;
  QLXRESULT GetName(uint32_t id, std::string* out) override;
  QLXRESULT GetPaletteSize(uint32_t* count) override;
  QLXRESULT DeleteByName(const std::string& name) override;
  QLXRESULT DeleteById(uint32_t id) override;
  QLXRESULT GetResourcePtr(uint32_t id, Ref<QLXUnknown>* out) override;
  QLXRESULT SetResourcePtr(uint32_t id, QLXUnknown* object) override;
  QLXRESULT Compact(std::vector<uint32_t>* map) override;
  QLXRESULT SetDefault(const std::string& name) override;
  QLXRESULT SetDefaultResourcePtr(QLXUnknown* object) override;
  QLXRESULT DeleteDefault() override;
  QLXRESULT First(uint32_t* id) override;
  QLXRESULT Last(uint32_t* id) override;
  QLXRESULT Next(uint32_t* id) override;
  QLXRESULT Previous(uint32_t* id) override;
  QLXRESULT BeginCopyNaming() override;
  QLXRESULT EndCopyNaming() override;
  QLXRESULT GetCopyNaming(bool* out) override;

  // Grows with every change of the entries or their objects, so that a reader can keep what it found.
  uint64_t changes() const { return changes_; }
  // The ids of the entries that hold an object, in ascending order: a walk of them passes no entry left only with a
  // name, as a deleted object leaves its entry.
  std::vector<uint32_t> heldIds() const;
  uint32_t heldCount() const { return heldCount_; }
  // Appends the ids of the entries that hold this object, if any; the pointer is only compared, never followed.
  void appendIdsHolding(const QLXUnknown* object, std::vector<uint32_t>& ids) const;
  // How many of the names prefix + "1", prefix + "2", ... the palette holds in a row outside its default entry. The
  // run is kept from one question to the next and cut back when one of its names goes, so that asking again while
  // numbered copies are added costs only what was added.
  uint32_t NumberedRun(const std::string& prefix);

 private:
  // An entry is in use while the table of names holds a name under its id.
  struct Entry {
    Ref<QLXUnknown> object;
    uint32_t useCount = 0;
    uint32_t freeLink = 0;
  };

  bool initialised() const { return !entries_.empty(); }
  uint32_t highestId() const { return entries_.empty() ? 0 : static_cast<uint32_t>(entries_.size() - 1); }
  bool named(uint32_t id) const { return names_.holds(id); }
  bool grow();
  // Names the entry; false when the names can take no more.
  bool indexAdd(const std::string& name, uint32_t id);
  void indexRemove(uint32_t id);
  // Puts the object in the entry, keeping the index of objects.
  void setObject(uint32_t id, Ref<QLXUnknown> object);
  // Runs a change of entry 0 with the palette's own default access.
  template <class F>
  QLXRESULT withDefaultAccess(F&& change);
  // A name ending in a number that leaves the palette's runs, or comes to the default entry, ends the run it was in.
  void cutRun(const std::string& foldedName);

  void setHeld(uint32_t id, bool held);

  // The entries' names, and each lower-cased name to the ids added under it, the latest last.
  QLXNameTable names_;
  // Each object to the ids that hold it.
  QLXIdIndex<const QLXUnknown*> objects_;
  // A bit for each id whose entry holds an object.
  std::vector<uint64_t> held_;
  uint32_t heldCount_ = 0;
  // Folded prefix to the length of the run of its numbered names last found, for NumberedRun.
  std::unordered_map<std::string, uint32_t> runs_;
  uint32_t nextFree_ = 0;
  uint32_t growthStep_ = 0;
  uint32_t entryCount_ = 0;
  bool copyNaming_ = false;
  bool defaultAccess_ = false;
  uint32_t copyCounter_ = 0;
  uint64_t changes_ = 0;
  // A deque, so that growing moves no entry: a palette of many entries grows without reading them all again.
  std::deque<Entry> entries_;
};

}  // namespace ruvi
