/*
 * Turns the rules' listed rows into ready-to-show values and serves them to QML as a flat list.
 * shown() does the conversion, without touching the model; the caller collects the results and
 * hands them to setRows(), which either resets the list or updates it in place. data() then just
 * picks a field of the stored row, so what a row displays changes through setRows() and nowhere
 * else.
 */
#include "startup/StartupRowModel.h"

#include "design/ChangedRows.h"
#include "startup/StartupViewCopy.h"

#include <QVariantMap>

namespace {

// A text a row shows on one line: line breaks, tabs and other control
// characters become spaces (a label or program may hold any of them).
QString oneLine(const QString& text)
{
    // Characters are replaced one for one, so the length stays the same: "a\r\nb" becomes "a", two
    // spaces and "b".
    QString line = text;
    for (QChar& c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace

StartupRowModel::StartupRowModel(QObject* parent) : QAbstractListModel(parent) {}

StartupRowModel::Shown StartupRowModel::shown(const StartupItems::Rules::Listed& row, bool chosen,
                                              bool settingsAvailable)
{
    Shown shown;
    // The id skips oneLine(): the screen passes it back to name the row in toggle() and press(),
    // so it must stay exactly as the store gave it.
    shown.id = row.id;
    shown.section = row.section;
    shown.label = oneLine(row.label);
    shown.stateLine = oneLine(StartupViewCopy::stateLine(row));
    shown.signerText = oneLine(StartupViewCopy::signerText(row.signer));
    shown.signerFlagged = StartupViewCopy::signerFlagged(row.signer);
    shown.program = oneLine(row.program);
    shown.hint = StartupViewCopy::rowHint(row, settingsAvailable);
    shown.checkable = row.actions.contains(StartupItems::Action::trash);
    // A chosen row that offers no trash action is shown unchecked, so a check mark never appears
    // on a row that cannot be checked.
    shown.checked = shown.checkable && chosen;
    for (const StartupViewCopy::RowButton& button : StartupViewCopy::rowButtons(row, settingsAvailable)) {
        // The call travels as a plain int and comes back through StartupScreenModel::press(),
        // which casts it to RowCall again.
        shown.buttons.append(QVariantMap{{QStringLiteral("title"), button.title},
                                         {QStringLiteral("call"), int(button.call)},
                                         {QStringLiteral("name"), StartupViewCopy::buttonName(button.title, row.id)}});
    }
    return shown;
}

int StartupRowModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StartupRowModel::data(const QModelIndex& index, int role) const
{
    // isValid() already excludes negative rows, so the upper bound is what remains to be tested.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Shown& row = m_rows.at(index.row());
    switch (role) {
    case RowIDRole: return row.id;
    case SectionRole: return row.section;
    case LabelRole: return row.label;
    case StateLineRole: return row.stateLine;
    case SignerTextRole: return row.signerText;
    case SignerFlaggedRole: return row.signerFlagged;
    case ProgramRole: return row.program;
    case HintRole: return row.hint;
    case CheckableRole: return row.checkable;
    case CheckStateRole: return row.checked ? QStringLiteral("on") : QStringLiteral("off");
    case ButtonsRole: return row.buttons;
    default: return {};
    }
}

QHash<int, QByteArray> StartupRowModel::roleNames() const
{
    // These are the names QML delegates bind to; renaming one here breaks the delegates that use
    // it.
    return {{RowIDRole, "rowID"},
            {SectionRole, "section"},
            {LabelRole, "label"},
            {StateLineRole, "stateLine"},
            {SignerTextRole, "signerText"},
            {SignerFlaggedRole, "signerFlagged"},
            {ProgramRole, "program"},
            {HintRole, "hint"},
            {CheckableRole, "checkable"},
            {CheckStateRole, "checkState"},
            {ButtonsRole, "buttons"}};
}

void StartupRowModel::setRows(QList<Shown> rows)
{
    // The sizes are compared first because std::equal with three iterators would read past the end
    // of m_rows if the new list were longer. Section counts as part of a row's identity, so a row
    // that moves to another section causes a reset even if its position is unchanged.
    const bool sameRows = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                      [](const Shown& a, const Shown& b) { return a.id == b.id && a.section == b.section; });
    if (!sameRows) {
        // The replacement has to sit between the begin and end calls, so that views drop their old
        // indexes before the rows change.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Here both lists have the same ids at the same positions, so no row is inserted, removed or
    // moved.
    ChangedRows::update(*this, m_rows, rows);
}
