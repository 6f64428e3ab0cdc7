#pragma once
// The title of a help sheet, read from the sheet's text form without
// loading it: the value of the top-level object's Titre property.

#include <QString>

namespace sorv {

// The first "Titre = '...'" written with two spaces of indentation after a
// line break: quoted runs (a doubled quote is one quote), #NNN character
// codes between them; one space right after the first quote is dropped.
// Anything else after a closing quote, a bad code or an unterminated
// string gives an empty title.
QString ExtraireTitreFiche(const QString& ATexte);
// The same reading for another string property of the top-level object
// (the rich text: "TexteRiche"), without the dropped space.
QString ExtraireChaineFiche(const QString& ATexte, const QString& APropriete, bool ASauterEspace = false);

} // namespace sorv
