#pragma once

// Spreadsheet files made in memory for tests and fuzz targets: zip archives of .xlsx parts
// (libzip, with right checksums), OLE2 compound files (libgsf) and the BIFF records of .xls
// workbooks, so that each case is written out where it is used.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheet_files {

using Members = std::vector<std::pair<std::string, std::string>>;

// A zip archive holding the members, deflated or (quicker to make, as a fuzz target wants) stored.
inline std::string zipArchive(const Members& members, bool deflated = true) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(sink);
    zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : members) {
        zip_source_t* member = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_UTF_8);
        if (!deflated) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    std::string out;
    zip_stat_t stat;
    if (zip_source_open(sink) == 0 && zip_source_stat(sink, &stat) == 0) {
        out.resize(stat.size);
        zip_source_read(sink, out.data(), stat.size);
        zip_source_close(sink);
    }
    zip_source_free(sink);
    zip_error_fini(&error);
    return out;
}

inline constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One tab of an .xlsx workbook: its name, state ("" for visible), relationship type (worksheet,
// chartsheet…) and the part's XML.
struct XlsxTab {
    std::string name;
    std::string state;
    std::string type = "worksheet";
    std::string xml;
};

// The <worksheet> part around `sheetData`'s rows.
inline std::string worksheetXml(std::string_view rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
           std::string(kMainNs) + "\"><sheetData>" + std::string(rows) + "</sheetData></worksheet>";
}

// An .xlsx workbook of those tabs, with shared strings and styles parts when given and the extra
// <workbook> children (bookViews, workbookPr) written before its sheets.
inline std::string xlsxWorkbook(const std::vector<XlsxTab>& tabs, std::string_view sharedStrings = {},
                                std::string_view styles = {}, std::string_view workbookExtra = {},
                                bool deflated = true) {
    Members members;
    members.push_back({"_rels/.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                       "Id=\"rId1\" Type=\"" +
                           std::string(kRelNs) +
                           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    std::string workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" +
                           std::string(kMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) + "\">" +
                           std::string(workbookExtra) + "<sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 1);
        const std::string part = tabs[i].type + "s/sheet" + std::to_string(i + 1) + ".xml";
        workbook += "<sheet name=\"" + tabs[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
                    (tabs[i].state.empty() ? "" : " state=\"" + tabs[i].state + "\"") + " r:id=\"" + id +
                    "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + std::string(kRelNs) + "/" + tabs[i].type +
                "\" Target=\"" + part + "\"/>";
        members.push_back({"xl/" + part, tabs[i].xml});
    }
    if (!sharedStrings.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + std::string(kRelNs) +
                "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        members.push_back({"xl/sharedStrings.xml", std::string(sharedStrings)});
    }
    if (!styles.empty()) {
        rels +=
            "<Relationship Id=\"rIdT\" Type=\"" + std::string(kRelNs) + "/styles\" Target=\"styles.xml\"/>";
        members.push_back({"xl/styles.xml", std::string(styles)});
    }
    members.push_back({"xl/workbook.xml", workbook + "</sheets></workbook>"});
    members.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    return zipArchive(members, deflated);
}

// An OLE2 compound file holding the streams at its root.
inline std::string compoundFile(const Members& streams) {
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* child = gsf_outfile_new_child(root, name.c_str(), FALSE);
        gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    const auto* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    std::string out(reinterpret_cast<const char*>(data), static_cast<std::size_t>(gsf_output_size(memory)));
    g_object_unref(memory);
    return out;
}

// Little-endian fields of BIFF records.
inline std::string u8(unsigned v) {
    return std::string(1, static_cast<char>(v & 0xFF));
}
inline std::string u16(unsigned v) {
    return u8(v) + u8(v >> 8);
}
inline std::string u32(std::uint32_t v) {
    return u16(v & 0xFFFF) + u16(v >> 16);
}
inline std::string f64(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}

// A BIFF8 string from UTF-16 code units: one byte a character when they all fit (flags 0), else two.
inline std::string biff8Chars(std::u16string_view text, bool* twoBytes = nullptr) {
    bool wide = false;
    for (const char16_t c : text)
        wide = wide || c > 0xFF;
    if (twoBytes) *twoBytes = wide;
    std::string out;
    for (const char16_t c : text)
        out += wide ? u16(c) : u8(c);
    return out;
}
inline std::string biff8String16(std::u16string_view text) {
    bool wide = false;
    const std::string chars = biff8Chars(text, &wide);
    return u16(static_cast<unsigned>(text.size())) + u8(wide ? 1 : 0) + chars;
}
inline std::string biff8String8(std::u16string_view text) {
    bool wide = false;
    const std::string chars = biff8Chars(text, &wide);
    return u8(static_cast<unsigned>(text.size())) + u8(wide ? 1 : 0) + chars;
}

// The records of a workbook stream. Tabs are declared in the globals with their position left
// open (tabAt) and pointed at their BOF once it is written (startTab).
class BiffStream {
  public:
    std::string bytes;

    BiffStream& record(unsigned id, std::string_view data) {
        bytes += u16(id) + u16(static_cast<unsigned>(data.size())) + std::string(data);
        return *this;
    }
    // BOF of the given version (0x0600 BIFF8, 0x0500 BIFF5) and type (0x0005 globals, 0x0010 sheet,
    // 0x0020 chart).
    BiffStream& bof(unsigned version, unsigned type) {
        return record(0x0809, u16(version) + u16(type) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(0x0600));
    }
    BiffStream& eof() { return record(0x000A, ""); }
    // A BOUNDSHEET record whose position is filled in by startTab(n) for the n-th such record.
    BiffStream& tabAt(std::string_view nameField, unsigned state, unsigned type) {
        tabFields_.push_back(bytes.size() + 4);
        return record(0x0085, u32(0) + u8(state) + u8(type) + std::string(nameField));
    }
    BiffStream& startTab(std::size_t n) {
        const std::string at = u32(static_cast<std::uint32_t>(bytes.size()));
        bytes.replace(tabFields_.at(n), 4, at);
        return *this;
    }
    // A cell record's row, column and XF index.
    static std::string place(unsigned row, unsigned column, unsigned xf = 0) {
        return u16(row) + u16(column) + u16(xf);
    }

  private:
    std::vector<std::size_t> tabFields_;
};

}  // namespace sheet_files
