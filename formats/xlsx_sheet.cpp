// The first worksheet of an .xlsx file: a zip archive (libzip) of XML parts (expat). The parts are
// streamed through the parser as they are unpacked, and unpacking stops at kMaxUnpackedBytes.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/spreadsheet.h"

namespace quenlo {
namespace {

using Kind = ReadProblem::Kind;

// Element and attribute names without their namespace prefix: writers differ in the prefixes they
// use ("x:row", "r:id").
std::string_view localName(const char* name) {
    const std::string_view full(name);
    const std::size_t colon = full.rfind(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// The value of the attribute of that local name; `prefixed` asks for one with a namespace prefix
// ("r:id", not "sheetId"'s plain kin "id").
std::optional<std::string_view> attribute(const char** attributes, std::string_view name,
                                          bool prefixed = false) {
    for (const char** a = attributes; *a; a += 2) {
        const std::string_view full(*a);
        if (localName(*a) == name && (!prefixed || full.size() > name.size())) return std::string_view(a[1]);
    }
    return std::nullopt;
}

// Receives the events of one XML part.
class XmlPart {
  public:
    XmlPart() : parser_(XML_ParserCreate(nullptr)) {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlPart::started, &XmlPart::ended);
        XML_SetCharacterDataHandler(parser_, &XmlPart::text);
    }
    virtual ~XmlPart() { XML_ParserFree(parser_); }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // False when the bytes are not well-formed XML.
    bool feed(const char* bytes, std::size_t size, bool last) {
        return XML_Parse(parser_, bytes, static_cast<int>(size), last) == XML_STATUS_OK;
    }

  protected:
    virtual void onStart(std::string_view name, const char** attributes) = 0;
    virtual void onEnd(std::string_view name) = 0;
    virtual void onText(std::string_view) {}

  private:
    static void started(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<XmlPart*>(self)->onStart(localName(name), attributes);
    }
    static void ended(void* self, const XML_Char* name) {
        static_cast<XmlPart*>(self)->onEnd(localName(name));
    }
    static void text(void* self, const XML_Char* s, int length) {
        static_cast<XmlPart*>(self)->onText(std::string_view(s, static_cast<std::size_t>(length)));
    }

    XML_Parser parser_;
};

// The relationships of a part: which part each id or type points to.
class Relationships : public XmlPart {
  public:
    struct Link {
        std::string id;
        std::string type;
        std::string target;
    };
    std::vector<Link> links;

    const Link* byId(std::string_view id) const {
        for (const auto& link : links)
            if (link.id == id) return &link;
        return nullptr;
    }
    const Link* byType(std::string_view typeEnd) const {
        for (const auto& link : links)
            if (std::string_view(link.type).ends_with(typeEnd)) return &link;
        return nullptr;
    }

  private:
    void onStart(std::string_view name, const char** attributes) override {
        if (name != "Relationship") return;
        links.push_back({std::string(attribute(attributes, "Id").value_or("")),
                         std::string(attribute(attributes, "Type").value_or("")),
                         std::string(attribute(attributes, "Target").value_or(""))});
    }
    void onEnd(std::string_view) override {}
};

// The workbook: the relationship id of its first worksheet.
class Workbook : public XmlPart {
  public:
    std::optional<std::string> firstSheetId;

  private:
    void onStart(std::string_view name, const char** attributes) override {
        if (name != "sheet" || firstSheetId) return;
        if (auto id = attribute(attributes, "id", true)) firstSheetId = std::string(*id);
    }
    void onEnd(std::string_view) override {}
};

// Collects the text of <t> elements, leaving out phonetic runs (<rPh>: the reading of Japanese
// names, which Excel keeps beside the name itself).
class TextRuns {
  public:
    void start(std::string_view name) {
        if (name == "rPh") ++phonetic_;
        if (name == "t" && phonetic_ == 0) inText_ = true;
    }
    void end(std::string_view name) {
        if (name == "rPh") --phonetic_;
        if (name == "t") inText_ = false;
    }
    void text(std::string_view s, std::string& into) const {
        if (inText_) into += s;
    }

  private:
    int phonetic_ = 0;
    bool inText_ = false;
};

// The shared strings: the texts that cells of type "s" refer to by index.
class SharedStrings : public XmlPart {
  public:
    std::vector<std::string> strings;

  private:
    void onStart(std::string_view name, const char**) override {
        if (name == "si") {
            strings.emplace_back();
            inItem_ = true;
        }
        runs_.start(name);
    }
    void onEnd(std::string_view name) override {
        if (name == "si") inItem_ = false;
        runs_.end(name);
    }
    void onText(std::string_view s) override {
        if (inItem_) runs_.text(s, strings.back());
    }

    TextRuns runs_;
    bool inItem_ = false;
};

// The column of a cell reference ("B12" gives 2); 0 when there is none.
std::size_t columnOf(std::string_view reference) {
    std::size_t column = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
        if (column > 1'000'000) return 0;
    }
    return column;
}

std::optional<std::size_t> parseIndex(std::string_view text) {
    std::size_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The worksheet: the texts of the cells of every row, the widest row, and the problems met.
class Worksheet : public XmlPart {
  public:
    explicit Worksheet(const std::vector<std::string>& shared, Sheet& sheet)
        : shared_(shared), sheet_(sheet) {}

    bool cutOff() const { return cutOff_; }

  private:
    enum class CellType { Number, Shared, Inline, Text, Boolean };
    struct TypeName {
        std::string_view name;
        CellType type;
    };
    static constexpr TypeName kTypes[] = {
        {"n", CellType::Number},  {"s", CellType::Shared}, {"inlineStr", CellType::Inline},
        {"str", CellType::Text},  {"e", CellType::Text},   {"d", CellType::Text},
        {"b", CellType::Boolean},
    };

    void onStart(std::string_view name, const char** attributes) override {
        if (name == "row") {
            const auto number = attribute(attributes, "r");
            row_.number = number ? parseIndex(*number).value_or(row_.number + 1) : row_.number + 1;
            row_.cells.clear();
            column_ = 0;
        } else if (name == "c") {
            const auto reference = attribute(attributes, "r");
            const std::size_t column = reference ? columnOf(*reference) : 0;
            column_ = column > 0 ? column : column_ + 1;
            type_ = CellType::Number;
            if (const auto t = attribute(attributes, "t"))
                for (const auto& known : kTypes)
                    if (known.name == *t) type_ = known.type;
            value_.clear();
            inCell_ = true;
        } else if (name == "v" && inCell_) {
            inValue_ = true;
        }
        if (inCell_) runs_.start(name);
    }

    void onEnd(std::string_view name) override {
        if (inCell_) runs_.end(name);
        if (name == "v") {
            inValue_ = false;
        } else if (name == "c" && inCell_) {
            inCell_ = false;
            finishCell();
        } else if (name == "row") {
            if (!row_.cells.empty()) sheet_.rows.push_back(std::move(row_));
        }
    }

    void onText(std::string_view s) override {
        if (inValue_)
            value_ += s;
        else if (inCell_ && type_ == CellType::Inline)
            runs_.text(s, value_);
    }

    void finishCell() {
        std::string text = cellText();
        if (text.empty()) return;
        sheet_.width = std::max(sheet_.width, column_);
        if (row_.number >= kXlsxLastRow) cutOff_ = true;
        row_.cells.push_back({column_ - 1, std::move(text)});
    }

    std::string cellText() {
        switch (type_) {
            case CellType::Shared: {
                const auto index = parseIndex(value_);
                if (index && *index < shared_.size()) return shared_[*index];
                if (!value_.empty()) sheet_.problems.push_back({row_.number, Kind::BadCell});
                return {};
            }
            case CellType::Number: {
                double number = 0;
                const auto result = std::from_chars(value_.data(), value_.data() + value_.size(), number);
                if (result.ec == std::errc() && result.ptr == value_.data() + value_.size())
                    return numberCellText(number);
                return value_;  // kept as written rather than lost
            }
            case CellType::Boolean:
                return value_ == "1" ? "TRUE" : value_ == "0" ? "FALSE" : value_;
            case CellType::Inline:
            case CellType::Text:
                break;
        }
        return value_;
    }

    const std::vector<std::string>& shared_;
    Sheet& sheet_;
    SheetRow row_;
    std::size_t column_ = 0;
    CellType type_ = CellType::Number;
    std::string value_;
    TextRuns runs_;
    bool inCell_ = false;
    bool inValue_ = false;
    bool cutOff_ = false;
};

// The zip archive over the file's bytes.
class Archive {
  public:
    explicit Archive(std::string_view bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!zip_) zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Archive() {
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool opened() const { return zip_ != nullptr; }

    bool holds(const std::string& name) const {
        return zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // Streams a member through `part`. Nothing on success, else what went wrong.
    std::optional<Kind> parse(const std::string& name, XmlPart& part) {
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return Kind::SpreadsheetDamaged;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
            return Kind::SpreadsheetDamaged;
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return Kind::SpreadsheetEncrypted;
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > left_) return Kind::SpreadsheetTooLarge;
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) return Kind::SpreadsheetDamaged;
        std::optional<Kind> outcome;
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
            if (n < 0) {
                outcome = Kind::SpreadsheetDamaged;  // a bad CRC or inflate error
                break;
            }
            const auto size = static_cast<std::size_t>(n);
            // The size in the directory may lie; what is unpacked is counted as it comes.
            if (size > left_) {
                outcome = Kind::SpreadsheetTooLarge;
                break;
            }
            left_ -= size;
            if (!part.feed(buffer.data(), size, size == 0)) {
                outcome = Kind::SpreadsheetDamaged;
                break;
            }
            if (size == 0) break;
        }
        zip_fclose(file);
        return outcome;
    }

  private:
    zip_t* zip_ = nullptr;
    std::size_t left_ = kMaxUnpackedBytes;
};

// A relationship's target as a member name: relative to the folder of the part that refers to it,
// or from the archive's root when it starts with "/".
std::string memberName(std::string_view fromPart, std::string_view target) {
    if (target.starts_with('/')) return std::string(target.substr(1));
    std::string folder(fromPart.substr(0, fromPart.rfind('/') + 1));
    while (target.starts_with("../")) {
        target.remove_prefix(3);
        if (!folder.empty()) folder.erase(folder.rfind('/', folder.size() - 2) + 1);
    }
    return folder + std::string(target);
}

// The relationships part of a part: "xl/workbook.xml" has "xl/_rels/workbook.xml.rels".
std::string relationshipsOf(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(part.substr(0, nameStart)) + "_rels/" + std::string(part.substr(nameStart)) + ".rels";
}

std::optional<Kind> readFirstSheet(Archive& archive, Sheet& sheet) {
    std::string workbookName = "xl/workbook.xml";
    Relationships root;
    if (archive.holds("_rels/.rels")) {
        if (auto failed = archive.parse("_rels/.rels", root)) return failed;
        if (const auto* link = root.byType("/officeDocument")) workbookName = memberName("", link->target);
    }
    Workbook workbook;
    if (!archive.holds(workbookName)) return Kind::SpreadsheetDamaged;
    if (auto failed = archive.parse(workbookName, workbook)) return failed;
    Relationships links;
    if (auto failed = archive.parse(relationshipsOf(workbookName), links)) return failed;
    const auto* sheetLink = workbook.firstSheetId ? links.byId(*workbook.firstSheetId) : nullptr;
    if (!sheetLink) return Kind::SpreadsheetDamaged;

    SharedStrings shared;
    if (const auto* link = links.byType("/sharedStrings")) {
        if (auto failed = archive.parse(memberName(workbookName, link->target), shared)) return failed;
    }
    Worksheet worksheet(shared.strings, sheet);
    if (auto failed = archive.parse(memberName(workbookName, sheetLink->target), worksheet)) return failed;
    if (worksheet.cutOff()) {
        sheet.problems.push_back({kXlsxLastRow, Kind::SheetCutOff});
        return Kind::SheetCutOff;
    }
    return std::nullopt;
}

}  // namespace

Sheet readXlsxSheet(std::string_view bytes) {
    Sheet sheet;
    Archive archive(bytes);
    const std::optional<Kind> failed =
        archive.opened() ? readFirstSheet(archive, sheet) : Kind::SpreadsheetDamaged;
    if (failed) abandonSheet(sheet, *failed);
    return sheet;
}

}  // namespace quenlo
