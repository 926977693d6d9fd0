// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt's own texts (the standard buttons, the file dialogs) in the user's language. The program's
// own texts are Japanese whatever the language; these follow the system's locale.

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace marlu {

// Installs Qt's translations for `locale` into `app`, which owns them; null when Qt has none for
// it, and then its texts stay English.
QTranslator* InstallQtTranslations(QCoreApplication& app,
                                   const QLocale& locale = QLocale::system());

}  // namespace marlu
