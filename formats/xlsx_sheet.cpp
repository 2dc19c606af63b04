// The sheets of an .xlsx file: a zip archive (libzip) of XML parts (expat). The parts are streamed
// through the parser as they are unpacked, and unpacking stops at kMaxUnpackedBytes.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/number_format.h"
#include "formats/sheet_builder.h"
#include "formats/sheet_readers.h"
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

// Receives the events of one XML part. A part nested deeper than kMaxXmlDepth is given up before
// the parser's stack grows with it.
class XmlPart {
  public:
    XmlPart() : parser_(XML_ParserCreate("UTF-8")) {
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlPart::started, &XmlPart::ended);
        XML_SetCharacterDataHandler(parser_, &XmlPart::text);
        XML_SetStartDoctypeDeclHandler(parser_, &XmlPart::doctype);
    }
    virtual ~XmlPart() { XML_ParserFree(parser_); }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // False when the bytes are not well-formed XML or the part gave up (see failure).
    bool feed(const char* bytes, std::size_t size, bool last) {
        return XML_Parse(parser_, bytes, static_cast<int>(size), last) == XML_STATUS_OK && !failure_;
    }

    // Why the part gave up, when it did on its own account rather than on an XML error.
    const std::optional<ReadProblem>& failure() const { return failure_; }

  protected:
    virtual void onStart(std::string_view name, const char** attributes) = 0;
    virtual void onEnd(std::string_view name) = 0;
    virtual void onText(std::string_view) {}

    void fail(ReadProblem problem) {
        if (!failure_) failure_ = std::move(problem);
        XML_StopParser(parser_, XML_FALSE);
    }

  private:
    static void started(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* part = static_cast<XmlPart*>(self);
        if (part->failure_) return;
        if (++part->depth_ > kMaxXmlDepth) return part->fail({0, Kind::XmlTooDeep});
        part->onStart(localName(name), attributes);
    }
    static void ended(void* self, const XML_Char* name) {
        auto* part = static_cast<XmlPart*>(self);
        if (part->failure_) return;
        --part->depth_;
        part->onEnd(localName(name));
    }
    static void text(void* self, const XML_Char* s, int length) {
        auto* part = static_cast<XmlPart*>(self);
        if (part->failure_) return;
        part->onText(std::string_view(s, static_cast<std::size_t>(length)));
    }
    // Declarations are refused before the parser reads them (see DoctypeScan); this stops one that
    // came another way.
    static void doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<XmlPart*>(self)->fail({0, Kind::XmlDoctype});
    }

    XML_Parser parser_;
    std::size_t depth_ = 0;
    std::optional<ReadProblem> failure_;
};

// Looks for "<!DOCTYPE" in a part as it is unpacked, also across the pieces it comes in, in UTF-8
// and in the UTF-16 the parser also takes (after a byte-order mark). No Office part declares a
// document type, and a declaration is where the parser's own faults lie (entities that expand
// without end).
class DoctypeScan {
  public:
    bool found(std::string_view piece) {
        static const std::string kForms[] = {"<!DOCTYPE", widened(false), widened(true)};
        static constexpr std::size_t kCarried = 2 * 9 - 1;
        std::string seam = carried_;
        seam += piece.substr(0, kCarried);
        for (const auto& form : kForms)
            if (seam.find(form) != std::string::npos || piece.find(form) != std::string_view::npos)
                return true;
        if (piece.size() >= kCarried) {
            carried_.assign(piece.substr(piece.size() - kCarried));
        } else {
            carried_ += piece;
            carried_.erase(0, carried_.size() - std::min(carried_.size(), kCarried));
        }
        return false;
    }

  private:
    static std::string widened(bool bigEndian) {
        std::string form;
        for (const char c : std::string_view("<!DOCTYPE")) {
            if (bigEndian) form += '\0';
            form += c;
            if (!bigEndian) form += '\0';
        }
        return form;
    }

    std::string carried_;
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

std::optional<std::size_t> parseIndex(std::string_view text) {
    std::size_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The workbook: its tabs in order with the relationship id of each, the active tab and the date
// system.
class Workbook : public XmlPart {
  public:
    struct Tab {
        std::string name;
        bool visible = true;
        std::string id;
    };
    std::vector<Tab> tabs;
    std::size_t activeTab = 0;
    bool date1904 = false;

  private:
    void onStart(std::string_view name, const char** attributes) override {
        if (name == "sheet") {
            const auto state = attribute(attributes, "state");
            tabs.push_back({std::string(attribute(attributes, "name").value_or("")),
                            !state || *state == "visible",
                            std::string(attribute(attributes, "id", true).value_or(""))});
        } else if (name == "workbookView" && !sawView_) {
            // Only the first window counts: it is the one the file opens in.
            sawView_ = true;
            if (const auto active = attribute(attributes, "activeTab"))
                activeTab = parseIndex(*active).value_or(0);
        } else if (name == "workbookPr") {
            const auto system = attribute(attributes, "date1904");
            date1904 = system && (*system == "1" || *system == "true");
        }
    }
    void onEnd(std::string_view) override {}

    bool sawView_ = false;
};

// The number formats of the cell styles: for each style (a cell's "s"), the shape its numbers take.
class Styles : public XmlPart {
  public:
    std::vector<NumberShape> shapes;

  private:
    void onStart(std::string_view name, const char** attributes) override {
        if (name == "numFmt") {
            const auto id = parseIndex(attribute(attributes, "numFmtId").value_or(""));
            if (id)
                custom_.push_back({*id, numberFormatShape(attribute(attributes, "formatCode").value_or(""))});
        } else if (name == "cellXfs") {
            inCellFormats_ = true;
        } else if (name == "xf" && inCellFormats_) {
            const std::size_t id = parseIndex(attribute(attributes, "numFmtId").value_or("0")).value_or(0);
            NumberShape shape =
                id < 1000 ? builtInNumberShape(static_cast<unsigned>(id)) : NumberShape::Number;
            // A format written out overrides the built-in one of the same id.
            for (const auto& format : custom_)
                if (format.id == id) shape = format.shape;
            shapes.push_back(shape);
        }
    }
    void onEnd(std::string_view name) override {
        if (name == "cellXfs") inCellFormats_ = false;
    }

    struct Custom {
        std::size_t id;
        NumberShape shape;
    };
    std::vector<Custom> custom_;
    bool inCellFormats_ = false;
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

// The shared strings: the texts that cells of type "s" refer to by index. They are kept end to end
// in one string, so that an empty item (<si/>, five bytes) costs four bytes, not a string of its own.
class SharedStrings : public XmlPart {
  public:
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

  private:
    void onStart(std::string_view name, const char**) override {
        if (name == "si") {
            if (ends_.size() == ends_.capacity())
                ends_.reserve(std::max<std::size_t>(1024, ends_.size() * 2));
            ends_.push_back(static_cast<std::uint32_t>(text_.size()));
            inItem_ = true;
        }
        runs_.start(name);
    }
    void onEnd(std::string_view name) override {
        if (name == "si") inItem_ = false;
        runs_.end(name);
    }
    void onText(std::string_view s) override {
        if (!inItem_) return;
        runs_.text(s, text_);
        ends_.back() = static_cast<std::uint32_t>(text_.size());
    }

    TextRuns runs_;
    std::string text_;
    std::vector<std::uint32_t> ends_;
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

// A worksheet: every cell's text as Excel shows it, handed to a SheetBuilder.
class Worksheet : public XmlPart {
  public:
    // A cell of type "s" whose index has no shared string is reported in `problems`, once a row.
    Worksheet(const SharedStrings& shared, const Styles& styles, bool date1904, SheetBuilder& builder,
              std::vector<ReadProblem>& problems)
        : shared_(shared), styles_(styles), date1904_(date1904), builder_(builder), problems_(problems) {}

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
            row_ = number ? parseIndex(*number).value_or(row_ + 1) : row_ + 1;
            column_ = 0;
        } else if (name == "c") {
            const auto reference = attribute(attributes, "r");
            const std::size_t column = reference ? columnOf(*reference) : 0;
            column_ = column > 0 ? column : column_ + 1;
            type_ = CellType::Number;
            if (const auto t = attribute(attributes, "t"))
                for (const auto& known : kTypes)
                    if (known.name == *t) type_ = known.type;
            const auto style = parseIndex(attribute(attributes, "s").value_or("0")).value_or(0);
            shape_ = style < styles_.shapes.size() ? styles_.shapes[style] : NumberShape::Number;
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
            if (auto refused = builder_.cell(row_, column_ - 1, cellText())) fail(std::move(*refused));
        }
    }

    void onText(std::string_view s) override {
        // No cell text is taken longer than this, and the bytes of one would otherwise grow unseen.
        if (value_.size() > 4 * kMaxCellCharacters) return fail({row_, Kind::CellTooLong});
        if (inValue_)
            value_ += s;
        else if (inCell_ && type_ == CellType::Inline)
            runs_.text(s, value_);
    }

    std::string_view cellText() {
        switch (type_) {
            case CellType::Shared: {
                const auto index = parseIndex(value_);
                if (index && *index < shared_.size()) return shared_[*index];
                if (!value_.empty() && (problems_.empty() || problems_.back().line != row_))
                    problems_.push_back({row_, Kind::BadCell});
                return {};
            }
            case CellType::Number: {
                double number = 0;
                const auto result = std::from_chars(value_.data(), value_.data() + value_.size(), number);
                if (result.ec == std::errc() && result.ptr == value_.data() + value_.size())
                    value_ = shownNumber(number, shape_, date1904_);
                return value_;  // kept as written when it is no number, rather than lost
            }
            case CellType::Boolean:
                if (value_ == "1") return "TRUE";
                if (value_ == "0") return "FALSE";
                return value_;
            case CellType::Inline:
            case CellType::Text:
                break;
        }
        return value_;
    }

    const SharedStrings& shared_;
    const Styles& styles_;
    bool date1904_;
    SheetBuilder& builder_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    CellType type_ = CellType::Number;
    NumberShape shape_ = NumberShape::Number;
    std::string value_;
    TextRuns runs_;
    bool inCell_ = false;
    bool inValue_ = false;
    std::vector<ReadProblem>& problems_;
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
    std::optional<ReadProblem> parse(const std::string& name, XmlPart& part) {
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return damaged();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) return damaged();
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return ReadProblem{0, Kind::SpreadsheetEncrypted};
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > left_)
            return ReadProblem{0, Kind::SpreadsheetTooLarge};
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) return damaged();
        std::optional<ReadProblem> outcome;
        DoctypeScan doctype;
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
            if (n < 0) {
                outcome = damaged();  // a bad CRC or inflate error
                break;
            }
            const auto size = static_cast<std::size_t>(n);
            // The size in the directory may lie; what is unpacked is counted as it comes.
            if (size > left_) {
                outcome = ReadProblem{0, Kind::SpreadsheetTooLarge};
                break;
            }
            left_ -= size;
            if (doctype.found(std::string_view(buffer.data(), size))) {
                outcome = ReadProblem{0, Kind::XmlDoctype};
                break;
            }
            if (!part.feed(buffer.data(), size, size == 0)) {
                outcome = part.failure() ? *part.failure() : damaged();
                break;
            }
            if (size == 0) break;
        }
        zip_fclose(file);
        return outcome;
    }

  private:
    static ReadProblem damaged() { return {0, Kind::SpreadsheetDamaged}; }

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

// What a tab holds, by the type of the relationship that leads to its part.
struct TabType {
    std::string_view typeEnd;
    SheetKind kind;
};
constexpr TabType kTabTypes[] = {
    {"/worksheet", SheetKind::Worksheet},    {"/chartsheet", SheetKind::Chart},
    {"/dialogsheet", SheetKind::Dialog},     {"/xlMacrosheet", SheetKind::Macro},
    {"/xlIntlMacrosheet", SheetKind::Macro},
};

// An opened .xlsx: its workbook part, the tabs and where each tab's part is.
class XlsxBook {
  public:
    explicit XlsxBook(std::string_view bytes) : archive_(bytes) {}

    std::optional<ReadProblem> open(SheetList& list) {
        if (!archive_.opened()) return ReadProblem{0, Kind::SpreadsheetDamaged};
        Relationships root;
        if (archive_.holds("_rels/.rels")) {
            if (auto failed = archive_.parse("_rels/.rels", root)) return failed;
            if (const auto* link = root.byType("/officeDocument"))
                workbookName_ = memberName("", link->target);
        }
        if (!archive_.holds(workbookName_)) return ReadProblem{0, Kind::SpreadsheetDamaged};
        if (auto failed = archive_.parse(workbookName_, workbook_)) return failed;
        if (auto failed = archive_.parse(relationshipsOf(workbookName_), links_)) return failed;
        for (const auto& tab : workbook_.tabs) {
            const auto* link = links_.byId(tab.id);
            SheetInfo info{tab.name, tab.visible, SheetKind::Worksheet};
            bool known = false;
            for (const auto& type : kTabTypes)
                if (link && std::string_view(link->type).ends_with(type.typeEnd))
                    info.kind = type.kind, known = true;
            // A tab that leads nowhere cannot be read; it is listed as what it cannot be taken for.
            if (!known) info.kind = SheetKind::Dialog;
            list.sheets.push_back(std::move(info));
            targets_.push_back(link ? memberName(workbookName_, link->target) : std::string());
        }
        list.opening = openingSheet(list.sheets, workbook_.activeTab);
        return std::nullopt;
    }

    std::optional<ReadProblem> read(std::size_t index, Sheet& sheet) {
        SharedStrings shared;
        if (const auto* link = links_.byType("/sharedStrings"))
            if (auto failed = archive_.parse(memberName(workbookName_, link->target), shared)) return failed;
        Styles styles;
        if (const auto* link = links_.byType("/styles"))
            if (auto failed = archive_.parse(memberName(workbookName_, link->target), styles)) return failed;
        SheetBuilder builder(kXlsxLastRow);
        Worksheet worksheet(shared, styles, workbook_.date1904, builder, sheet.problems);
        if (auto failed = archive_.parse(targets_[index], worksheet)) return failed;
        return builder.finish(sheet);
    }

  private:
    Archive archive_;
    std::string workbookName_ = "xl/workbook.xml";
    Workbook workbook_;
    Relationships links_;
    std::vector<std::string> targets_;
};

}  // namespace

SheetList listXlsxSheets(std::string_view bytes) {
    SheetList list;
    XlsxBook book(bytes);
    if (auto failed = book.open(list)) {
        list.sheets.clear();
        list.opening.reset();
        list.problems.push_back(std::move(*failed));
    }
    return list;
}

Sheet readXlsxSheet(std::string_view bytes, std::optional<std::size_t> index) {
    Sheet sheet;
    XlsxBook book(bytes);
    SheetList list;
    std::optional<ReadProblem> failed = book.open(list);
    if (!failed) {
        if (!index) index = list.opening;
        if (!index || *index >= list.sheets.size() || list.sheets[*index].kind != SheetKind::Worksheet)
            failed = ReadProblem{0, Kind::SpreadsheetDamaged};
        else
            failed = book.read(*index, sheet);
    }
    if (failed) abandonSheet(sheet, *failed);
    return sheet;
}

}  // namespace quenlo
