// The report's pages drawn with cairo and pango: the recorder's details, the table, the footers.
#include "record/record_pdf.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pangomm/init.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <mutex>

#include "discovery/cell_text.h"
#include "record/record_conventions.h"
#include "utils/i18n.h"

namespace {

// A4 landscape, in points: twelve columns need the width.
constexpr double kPageWidth = 842;
constexpr double kPageHeight = 595;
constexpr double kMargin = 40;
constexpr double kRowHeight = 16;
constexpr double kCellPadding = 3;
constexpr double kFooterTop = kPageHeight - kMargin + 12;
// Where the table's header row begins: below the recorder's details on the first page, below
// a one-line heading on the others.
constexpr double kFirstTableTop = 200;
constexpr double kOtherTableTop = kMargin + 24;
constexpr double kTableBottom = kPageHeight - kMargin;

// Widths of the twelve columns; together the page's width inside its margins (762 points).
// The addresses' columns hold "255.255.255.255" with room to spare, the Password column its
// heading in each language ("Mot de passe").
constexpr double kColumnWidths[] = {22, 26, 86, 70, 64, 40, 71, 71, 71, 71, 88, 82};
// The header row's own short names, so that each fits its column (a translation too).
// TRANSLATORS: the printed record's column headings; each must fit a narrow column, "No." and
// "Port" about four letters, the others about twelve
const char* const kColumnHeads[] = {N_("No."),     N_("Port"),    N_("Model"),   N_("Status"),
                                    N_("Password"), N_("Mode"),   N_("Address"), N_("Netmask"),
                                    N_("Gateway"), N_("DNS Server"), N_("MAC"),   N_("Firmware")};
// The cells the report shows in its reader's language: the status and mode in the words the
// camera list shows, the password state in the report's own; the CSV keeps the source words.
// The firmware stays as the camera named it, "Unknown" included.
constexpr std::size_t kStatusCell = 3, kPasswordCell = 4, kModeCell = 5;

static_assert(std::size(kColumnWidths) == std::size(kColumnHeads), "one width per column");

constexpr const char* kBodyFont = "Sans 8";
constexpr const char* kBoldFont = "Sans Bold 8";

std::size_t rowsBetween(double top)
{
    return static_cast<std::size_t>((kTableBottom - top - kRowHeight) / kRowHeight);
}

class Page {
public:
    explicit Page(const Cairo::RefPtr<Cairo::Context>& cr) : cr_(cr) {}

    // One line of text at (x, y), cut with an ellipsis at `width`; right-aligned when asked.
    void text(const std::string& line, double x, double y, double width, const char* font,
              bool right = false)
    {
        Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create(cr_);
        // Font sizes in points on a page measured in points, not at the screen's 96 dpi.
        pango_cairo_context_set_resolution(layout->get_context()->gobj(), 72);
        layout->context_changed();
        layout->set_font_description(Pango::FontDescription(font));
        layout->set_text(line);
        layout->set_width(static_cast<int>(width * PANGO_SCALE));
        layout->set_ellipsize(Pango::ELLIPSIZE_END);
        layout->set_alignment(right ? Pango::ALIGN_RIGHT : Pango::ALIGN_LEFT);
        cr_->move_to(x, y);
        layout->show_in_cairo_context(cr_);
    }

    void fill(double x, double y, double width, double height, double r, double g, double b)
    {
        cr_->save();
        cr_->set_source_rgb(r, g, b);
        cr_->rectangle(x, y, width, height);
        cr_->fill();
        cr_->restore();
    }

    void rule(double y)
    {
        cr_->save();
        cr_->set_source_rgb(0.6, 0.6, 0.6);
        cr_->set_line_width(0.5);
        cr_->move_to(kMargin, y);
        cr_->line_to(kPageWidth - kMargin, y);
        cr_->stroke();
        cr_->restore();
    }

    void colour(double grey) { cr_->set_source_rgb(grey, grey, grey); }
    void white() { cr_->set_source_rgb(1, 1, 1); }

private:
    Cairo::RefPtr<Cairo::Context> cr_;
};

void tableRow(Page& page, const std::vector<std::string>& cells, double y, const char* font)
{
    double x = kMargin;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        page.text(cells[i], x + kCellPadding, y + 2.5, kColumnWidths[i] - 2 * kCellPadding, font);
        x += kColumnWidths[i];
    }
}

std::vector<std::string> shownCells(const RecordCamera& camera)
{
    std::vector<std::string> cells = recordCells(camera);
    for (const std::size_t i : {kStatusCell, kModeCell})
        cells[i] = cellText(cells[i]);
    cells[kPasswordCell] = passwordCellText(cells[kPasswordCell]);
    return cells;
}

void table(Page& page, const std::vector<RecordCamera>& cameras, PageRows rows, double top)
{
    const double width = kPageWidth - 2 * kMargin;
    page.fill(kMargin, top, width, kRowHeight, 0.18, 0.27, 0.40);
    page.white();
    std::vector<std::string> heads;
    for (const char* head : kColumnHeads)
        heads.emplace_back(_(head));
    tableRow(page, heads, top, kBoldFont);
    page.colour(0);
    double y = top + kRowHeight;
    for (std::size_t i = rows.first; i < rows.last; ++i, y += kRowHeight) {
        if ((i - rows.first) % 2 == 1)
            page.fill(kMargin, y, width, kRowHeight, 0.93, 0.94, 0.96);
        tableRow(page, shownCells(cameras[i]), y, kBodyFont);
    }
    page.rule(y);
    if (cameras.empty())
        page.text(_("No camera was found."), kMargin + kCellPadding, y + 4, width, kBodyFont);
}

std::string dhcpLine(const RecordDhcp& dhcp, const std::string& language)
{
    if (!dhcp.on)
        return _("Off: the recorder gives the cameras no address.");
    std::string servers;
    for (std::size_t i = 0; i < dhcp.dnsServers.size(); ++i)
        servers += (i > 0 ? ", " : "") + dhcp.dnsServers[i];
    const std::string clients =
        fill(plural("{1} client", "{1} clients", static_cast<unsigned long>(dhcp.clients)),
             recordNumber(dhcp.clients, language));
    const std::string lease =
        fill(plural("lease {1} hour", "lease {1} hours", static_cast<unsigned long>(dhcp.leaseHours)),
             recordNumber(dhcp.leaseHours, language));
    if (servers.empty())
        // TRANSLATORS: the printed record's DHCP server: {1} and {2} the pool's first and last
        // address, {3} as "40 clients", {4} as "lease 12 hours"
        return fill(_("On, pool {1} to {2}, {3}, {4}, no DNS server"), dhcp.poolStart, dhcp.poolEnd, clients,
                    lease);
    // TRANSLATORS: as "On, pool {1} to {2}, {3}, {4}, no DNS server"; {5} the DNS servers'
    // addresses, as "192.168.1.53, 8.8.8.8"
    return fill(_("On, pool {1} to {2}, {3}, {4}, DNS servers {5}"), dhcp.poolStart, dhcp.poolEnd, clients, lease,
                servers);
}

std::string interfaceLine(const RecordInterface& net)
{
    if (net.address.empty())
        return fill(_("{1}: no IPv4 address"), net.name);
    std::string line = net.name + ": " + net.address;
    if (!net.netmask.empty())
        line += fill(_(", netmask {1}"), net.netmask);
    if (!net.mac.empty())
        line += fill(_(", MAC {1}"), net.mac);
    return line;
}

void recorderDetails(Page& page, const InstallationRecord& record)
{
    page.colour(0);
    page.text(_("Camera Installation Record"), kMargin, kMargin, 500, "Sans Bold 18");
    page.colour(0.3);
    // TRANSLATORS: {1} is the recorder's host name, {2} the date and time of the record
    page.text(fill(_("Recorder {1}, {2}"), record.hostName, record.when), kMargin, kMargin + 30, 500,
              "Sans 10");
    page.rule(kMargin + 54);

    constexpr double kLabelWidth = 130;
    constexpr double kLine = 16;
    double y = kMargin + 64;
    for (const RecordInterface& net : record.interfaces) {
        page.colour(0.3);
        page.text(net.role, kMargin, y, kLabelWidth, "Sans Bold 9");
        page.colour(0);
        page.text(interfaceLine(net), kMargin + kLabelWidth, y, 620, "Sans 9");
        y += kLine;
    }
    page.colour(0.3);
    page.text(_("DHCP server"), kMargin, y, kLabelWidth, "Sans Bold 9");
    page.colour(0);
    page.text(dhcpLine(record.dhcp, record.language), kMargin + kLabelWidth, y, 620, "Sans 9");
    y += kLine;
    page.colour(0.3);
    page.text(_("Cameras"), kMargin, y, kLabelWidth, "Sans Bold 9");
    page.colour(0);
    // TRANSLATORS: {1} is the number of cameras; "Port" is the column heading's word
    page.text(fill(_("{1}; Port: the PoE port, numbered from 1 as on the recorder's back panel"),
                   recordNumber(static_cast<long long>(record.cameras.size()), record.language)),
              kMargin + kLabelWidth, y, 620, "Sans 9");
    y += kLine;
    std::vector<PasswordState> states;
    for (const RecordCamera& camera : record.cameras)
        states.push_back(camera.passwordState);
    page.colour(0.3);
    page.text(_("Passwords"), kMargin, y, kLabelWidth, "Sans Bold 9");
    page.colour(0);
    const PasswordCounts counts = countPasswords(states);
    const auto number = [&record](std::size_t n) {
        return recordNumber(static_cast<long long>(n), record.language);
    };
    const std::string line =
        counts.open() == 0
            // TRANSLATORS: {1} counts the cameras with a password of their own; "own", "factory"
            // and "unknown" are the Password column's words
            ? fill(_("{1} own; none open (factory: the factory login still works; unknown: not connected)"),
                   number(counts.own))
            // TRANSLATORS: {1} to {4} count the cameras of each password state; the words after
            // them are the Password column's words
            : fill(_("{1} own; open: {2} factory, {3} not set, {4} unknown "
                     "(factory: the factory login still works; unknown: not connected)"),
                   number(counts.own), number(counts.factory), number(counts.notSet), number(counts.unknown));
    page.text(line, kMargin + kLabelWidth, y, 620, "Sans 9");
}

void footer(Page& page, const InstallationRecord& record, std::size_t number, std::size_t count)
{
    page.rule(kFooterTop - 4);
    page.colour(0.3);
    // TRANSLATORS: the page's foot: {1} is the recorder's host name, {2} the date and time
    page.text(fill(_("Installation record of {1}, {2}"), record.hostName, record.when), kMargin,
              kFooterTop, 500, "Sans 8");
    page.text(fill(_("Page {1} of {2}"), recordNumber(static_cast<long long>(number), record.language),
                   recordNumber(static_cast<long long>(count), record.language)),
              kPageWidth - kMargin - 200, kFooterTop, 200, "Sans 8", true);
}

}  // namespace

std::vector<PageRows> recordPageRows(std::size_t cameras, std::size_t onFirstPage,
                                     std::size_t onOtherPages)
{
    std::vector<PageRows> pages{{0, std::min(cameras, onFirstPage)}};
    while (pages.back().last < cameras) {
        const std::size_t first = pages.back().last;
        pages.push_back({first, std::min(cameras, first + std::max<std::size_t>(onOtherPages, 1))});
    }
    return pages;
}

std::string recordPdf(const InstallationRecord& record)
{
    static std::once_flag pangoReady;
    std::call_once(pangoReady, [] { Pango::init(); });

    std::string bytes;
    Cairo::RefPtr<Cairo::PdfSurface> surface = Cairo::PdfSurface::create_for_stream(
        [&bytes](const unsigned char* data, unsigned int length) {
            bytes.append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        kPageWidth, kPageHeight);
    const std::string title = fill(_("Camera installation record, {1}, {2}"), record.hostName, record.when);
    cairo_pdf_surface_set_metadata(surface->cobj(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface->cobj(), CAIRO_PDF_METADATA_CREATOR,
                                   "Velnor Configuration Tool");

    Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(surface);
    Page page(cr);
    const std::vector<PageRows> pages = recordPageRows(
        record.cameras.size(), rowsBetween(kFirstTableTop), rowsBetween(kOtherTableTop));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        double top = kOtherTableTop;
        if (i == 0) {
            recorderDetails(page, record);
            top = kFirstTableTop;
        } else {
            page.colour(0);
            page.text(fill(_("Cameras of {1} (continued)"), record.hostName), kMargin, kMargin, 500,
                      "Sans Bold 10");
        }
        table(page, record.cameras, pages[i], top);
        footer(page, record, i + 1, pages.size());
        cr->show_page();
    }
    cr.clear();
    surface->finish();
    return bytes;
}
