#include "u_hilfe.h"

#include "platform/fileversion.h"
#include "platform/linebreaks.h"
#include "platform/modaldialoghint.h"
#include "platform/roomfortext.h"
#include "platform/screen.h"
#include "platform/unmaximisable.h"
#include "u_start.h"
#include "version.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Where the window opens, in pixels at 96 dpi.
constexpr QPoint FensterPlatz{1231, 367};

const QString Copyright = QStringLiteral("© 2026 The BMI calculator authors");
const QString Kontakt = QStringLiteral("https://example.org/bmi\rbmi@example.org");
const QString Versionsvorsatz = QStringLiteral("Ver: ");

void SetzeText(QLabel *label, const QString &text)
{
    label->setText(platform::withLineFeeds(text));
    label->adjustSize(); // grows with its text
}

} // namespace

QString Versionstext(quint32 hoch, quint32 niedrig)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(hoch >> 16)
        .arg(hoch & 0xFFFF)
        .arg(niedrig >> 16)
        .arg(niedrig & 0xFFFF);
}

QString Versionsnummer()
{
    // What Explorer shows under the file's properties. A copy stripped of its version block
    // still names the version it was built as.
    if (const auto version = platform::FileVersion::ofRunningProgram())
        return Versionstext(version->mostSignificant, version->leastSignificant);
    return Versionstext(DateiVersionMS, DateiVersionLS);
}

TF_Hilfe::TF_Hilfe(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    // The thin border of a fixed-size window on Windows; elsewhere Qt ignores the hint.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // Over the main window under GNOME's compositor too, and never maximised there.
    platform::ModalDialogHint::attach(this);
    platform::Unmaximisable::attach(this);
    connect(Btn_Zurueck, &QPushButton::clicked, this, &TF_Hilfe::Btn_ZurueckClick);

    platform::Screen::placeWindow(this, FensterPlatz);
    FormCreate();
}

void TF_Hilfe::FormCreate()
{
    SetzeText(Lbl_Link, Texte.Txt_Info);
    SetzeText(Lbl_Copyright, Copyright);
    SetzeText(Lbl_Kontakt, Kontakt);
    SetzeText(Lbl_Lizenz, Texte.Txt_Lizenz);
    Lbl_Version->show();
    SetzeText(Lbl_Version, Versionsvorsatz + Versionsnummer());
    Btn_Zurueck->setText(Texte.Txt_Zurueck);
    // A desktop font larger than the design allows for grows the whole window.
    platform::RoomForText::fit(this);

    // A screen reader reads a dialog's free-standing labels when it opens, but skips those of
    // fewer than three words (the contact lines, the version). Tied to the window as what
    // describes it, the labels are read as its description instead, all of them, in order.
    QStringList ganzerText;
    for (QLabel *label : {Lbl_Link, Lbl_Copyright, Lbl_Kontakt, Lbl_Lizenz, Lbl_Version}) {
        label->setBuddy(this);
        ganzerText.append(label->text());
    }
    setAccessibleDescription(ganzerText.join(u'\n'));
}

void TF_Hilfe::Btn_ZurueckClick()
{
    reject();
}
