#include "design/SymbolTable.h"

#include <QHash>

#include <algorithm>

namespace SymbolTable {

namespace {

struct Entry {
    const char* name;
    char32_t codePoint;
};

// System-symbol name to icon-font code point (the font's own glyph name in
// the comment). Filled variants share the outline glyph where the font has
// only one.
constexpr Entry kEntries[] = {
    {"app", 0xe5c3}, // apps
    {"arrow.2.circlepath", 0xe627}, // sync
    {"arrow.clockwise", 0xe5d5}, // refresh
    {"arrow.counterclockwise", 0xe042}, // replay
    {"arrow.down.circle", 0xf000}, // download_for_offline
    {"arrow.up.right", 0xf1e1}, // north_east
    {"arrow.up.right.square", 0xe89e}, // open_in_new
    {"arrow.uturn.backward", 0xe166}, // undo
    {"archivebox", 0xe149}, // archive
    {"battery.100", 0xe1a4}, // battery_full
    {"bell", 0xe7f4}, // notifications
    {"bolt", 0xea0b}, // bolt
    {"bolt.fill", 0xea0b}, // bolt
    {"book", 0xea19}, // menu_book
    {"calendar", 0xe935}, // calendar_today
    {"chart.bar", 0xe26b}, // bar_chart
    {"chart.pie", 0xe6c4}, // pie_chart
    {"checkmark", 0xe5ca}, // check
    {"checkmark.circle", 0xe92d}, // check_circle_outline
    {"checkmark.circle.fill", 0xe86c}, // check_circle
    {"checkmark.shield", 0xe8e8}, // verified_user
    {"checkmark.shield.fill", 0xe8e8}, // verified_user
    {"checkmark.square", 0xe834}, // check_box
    {"chevron.down", 0xe5cf}, // expand_more
    {"chevron.left", 0xe5cb}, // chevron_left
    {"chevron.right", 0xe5cc}, // chevron_right
    {"chevron.up", 0xe5ce}, // expand_less
    {"circle", 0xe836}, // radio_button_unchecked
    {"clock", 0xe8b5}, // schedule
    {"clock.arrow.circlepath", 0xe889}, // history
    {"clock.badge.exclamationmark", 0xf1bb}, // pending_actions
    {"cpu", 0xe30d}, // developer_board
    {"doc", 0xe24d}, // insert_drive_file
    {"doc.on.doc", 0xe14d}, // content_copy
    {"doc.plaintext", 0xef42}, // article
    {"doc.text", 0xe873}, // description
    {"doc.text.magnifyingglass", 0xe880}, // find_in_page
    {"ellipsis.circle", 0xe5d3}, // more_horiz
    {"exclamationmark.circle", 0xe001}, // error_outline
    {"exclamationmark.triangle", 0xf083}, // warning_amber
    {"exclamationmark.triangle.fill", 0xe002}, // warning
    {"externaldrive", 0xe1c2}, // sd_storage
    {"eye", 0xe8f4}, // visibility
    {"eye.slash", 0xe8f5}, // visibility_off
    {"film", 0xe02c}, // movie
    {"flag", 0xe153}, // flag
    {"folder", 0xe2c7}, // folder
    {"gearshape", 0xe8b8}, // settings
    {"hammer", 0xe869}, // build
    {"hand.raised", 0xe925}, // pan_tool
    {"heart", 0xe87d}, // favorite
    {"hourglass", 0xe88b}, // hourglass_empty
    {"icloud", 0xe2bd}, // cloud
    {"info.circle", 0xe88f}, // info_outline
    {"info.circle.fill", 0xe88e}, // info
    {"internaldrive", 0xe1db}, // storage
    {"iphone", 0xe325}, // phone_iphone
    {"line.3.horizontal.decrease.circle", 0xe152}, // filter_list
    {"list.bullet", 0xe241}, // format_list_bulleted
    {"list.bullet.rectangle", 0xe0ee}, // list_alt
    {"lock", 0xe897}, // lock
    {"lock.open", 0xe898}, // lock_open
    {"lock.shield", 0xef3d}, // admin_panel_settings
    {"magnifyingglass", 0xe8b6}, // search
    {"memorychip", 0xe322}, // memory
    {"menubar.rectangle", 0xe069}, // web_asset
    {"minus", 0xe15b}, // remove
    {"music.note", 0xe405}, // music_note
    {"pause.fill", 0xe034}, // pause
    {"person", 0xe7fd}, // person
    {"photo", 0xe410}, // photo
    {"play.fill", 0xe037}, // play_arrow
    {"plus", 0xe145}, // add
    {"power", 0xe8ac}, // power_settings_new
    {"powerplug", 0xe63c}, // power
    {"questionmark.circle", 0xe8fd}, // help_outline
    {"shippingbox", 0xe1a1}, // inventory_2
    {"shippingbox.and.arrow.backward", 0xe169}, // unarchive
    {"sparkles", 0xe65f}, // auto_awesome
    {"speedometer", 0xe9e4}, // speed
    {"square", 0xe835}, // check_box_outline_blank
    {"square.dashed", 0xe3c2}, // crop_free
    {"stop.fill", 0xe047}, // stop
    {"terminal", 0xeb8e}, // terminal
    {"thermometer.medium", 0xf076}, // thermostat
    {"trash", 0xe872}, // delete
    {"trash.fill", 0xe872}, // delete
    {"tray", 0xe156}, // inbox
    {"wand.and.stars", 0xe663}, // auto_fix_high
    {"waveform.path.ecg", 0xeaa2}, // monitor_heart
    {"wifi", 0xe63e}, // wifi
    {"xmark", 0xe5cd}, // close
    {"xmark.circle.fill", 0xe5c9}, // cancel
};

constexpr char32_t kFallback = 0xe887; // help

const QHash<QString, char32_t>& table()
{
    static const QHash<QString, char32_t> map = [] {
        QHash<QString, char32_t> m;
        for (const Entry& e : kEntries)
            m.insert(QString::fromLatin1(e.name), e.codePoint);
        return m;
    }();
    return map;
}

QString text(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace

QString fontFamily()
{
    return QStringLiteral("Material Icons");
}

QString fontFile()
{
    return QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

std::optional<char32_t> codePoint(const QString& symbolName)
{
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QString glyph(const QString& symbolName)
{
    return text(codePoint(symbolName).value_or(kFallback));
}

QString fallbackGlyph()
{
    return text(kFallback);
}

QStringList names()
{
    QStringList list = table().keys();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace SymbolTable
