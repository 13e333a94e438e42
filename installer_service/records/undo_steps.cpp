#include "installer_service/records/undo_steps.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "installer_service/records/record_text.h"
#include "installer_service/platform_names.h"

namespace quillset::installer_service {

namespace {

// Appends each field to the line's fields.
class Writer {
 public:
  explicit Writer(const char* kind) : fields_{kind} {}
  void operator()(const std::string& text) { fields_.push_back(text); }
  void operator()(bool flag) { fields_.push_back(flag ? "1" : "0"); }
  void operator()(const RegistryPlace& place) {
    fields_.push_back(std::to_string(static_cast<int>(place.root)));
    fields_.push_back(std::to_string(place.view));
    fields_.push_back(place.key);
  }
  // A value that existed is its type and data; one that did not is no field at all.
  void operator()(const std::optional<RegistryValue>& value) {
    if (!value) return;
    fields_.push_back(std::to_string(value->type));
    fields_.push_back(value->data);
  }
  std::string Line() const { return JoinRecord(fields_); }

 private:
  std::vector<std::string> fields_;
};

// Takes the line's fields in order; whole() tells whether they were exactly enough.
class Reader {
 public:
  explicit Reader(std::vector<std::string> fields) : fields_(std::move(fields)) {}
  void operator()(std::string& text) { text = Next(); }
  void operator()(bool& flag) { flag = Next() == "1"; }
  void operator()(RegistryPlace& place) {
    place.root = static_cast<RootKey>(std::atoi(Next().c_str()));
    place.view = static_cast<uint32_t>(std::strtoul(Next().c_str(), nullptr, 10));
    place.key = Next();
  }
  // The value's name is the step's own; the fields give its type and data.
  void operator()(std::optional<RegistryValue>& value) {
    if (fields_.size() - next_ < 2) return;
    value = RegistryValue{};
    value->type = static_cast<uint32_t>(std::strtoul(Next().c_str(), nullptr, 10));
    value->data = Next();
  }
  bool whole() const { return !missing_ && next_ == fields_.size(); }

 private:
  std::string Next() {
    if (next_ < fields_.size()) return fields_[next_++];
    missing_ = true;
    return "";
  }
  std::vector<std::string> fields_;
  size_t next_ = 1;  // after the kind's name
  bool missing_ = false;
};

template <class Record>
std::string LineOf(const Record& record) {
  Writer writer(Record::kName);
  Record::Fields(record, writer);
  return writer.Line();
}

template <class Record>
std::optional<Record> RecordOf(const std::vector<std::string>& fields) {
  if (fields.empty() || fields[0] != Record::kName) return std::nullopt;
  Record record;
  Reader reader(fields);
  Record::Fields(record, reader);
  if (!reader.whole()) return std::nullopt;
  return record;
}

template <class Kind>
void ReadKind(const std::vector<std::string>& fields, std::optional<UndoStep>& step) {
  if (step) return;
  if (auto found = RecordOf<Kind>(fields)) step = std::move(*found);
}

// Tries each kind of undo step in turn.
template <size_t... kinds>
std::optional<UndoStep> AnyUndoStep(const std::vector<std::string>& fields, std::index_sequence<kinds...>) {
  std::optional<UndoStep> step;
  (ReadKind<std::variant_alternative_t<kinds, UndoStep>>(fields, step), ...);
  return step;
}

}  // namespace

std::string JournalLine(const UndoStep& step) {
  return std::visit([](const auto& each) { return LineOf(each); }, step);
}

std::string JournalLine(const JournalHeader& header) { return LineOf(header); }

std::optional<UndoStep> ReadUndoStep(const std::string& line) {
  return AnyUndoStep(SplitRecord(line), std::make_index_sequence<std::variant_size_v<UndoStep>>());
}

std::optional<JournalHeader> ReadJournalHeader(const std::string& line) {
  return RecordOf<JournalHeader>(SplitRecord(line));
}

}  // namespace quillset::installer_service
