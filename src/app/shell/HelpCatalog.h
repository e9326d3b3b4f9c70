#pragma once

#include "app/shell/HelpBlock.h"
#include "app/shell/HelpTopic.h"

#include <QList>
#include <QString>
#include <QUrl>

// The built-in content of Help: every topic's blocks, the text Help's search
// runs against, and the address and credit the licence topic and the About
// window share. Pure data, safe to read from any thread.
namespace HelpCatalog {

// The published text of the GNU General Public License, version 3.
const QUrl& gnuGplURL();
// The one credit sentence: the licence topic opens with it and the About
// window shows it.
QString creditSentence();

// The topic's blocks, built once on first use and shared from then on.
// Where the system's settings panes cannot be opened (SystemSettings::
// available), no sentence names a button that would open one or sends the
// user to a pane: each says what this system does instead.
const QList<HelpBlock>& blocks(HelpTopic topic);

// The topic's title, its group's title, then every text of its blocks in
// order (a note's text without its kind, a link's title then its address),
// joined with single line feeds.
QString searchCorpus(HelpTopic topic);

// The topics of `topics`, in their order, whose corpus contains the query
// (trimmed) as a case-insensitive substring; every topic for an empty query.
QList<HelpTopic> filtered(const QList<HelpTopic>& topics, const QString& query);

} // namespace HelpCatalog
