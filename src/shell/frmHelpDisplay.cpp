/*
 * Holds the program's built-in help texts and the black window that shows one of them at a time.
 * The texts sit in one table indexed by topic number, and it is read in two ways: a static lookup
 * returns a text without needing a window, and a member function writes the text into the window's
 * single label. The window's size, colour and title come from one override and the label from
 * another, so the layout numbers of the two have to agree.
 */
#include "shell/frmHelpDisplay.h"

#include <QFont>
#include <QWidget>

#include "engine/Program.h"

using namespace forms;

namespace {

// A text's position is its topic number, so an entry put in the middle would shift the later
// topics to the wrong texts. The empty entry at 10 holds the place that keeps the last text at 11.
// Neighbouring string pieces are joined with nothing between them, which is why each piece but the
// last of a text ends in a space. The size 12 matches the bounds 0 to 11 written out in helpText
// and ShowHelp; a new topic needs all three changed.
const QString kTexts[12] = {
    // 0
    QStringLiteral(
        "To load a sample, click the button in front of the sample slot you want to use. Samples "
        "must be loaded in numerical order: slot 1 first, then slot 2, and so on, with no empty "
        "slot in between. The scroll bar at the top of the window raises the number of sample "
        "slots, and the scroll bar at the side changes which slots are in view, in groups of "
        "four. When all your samples are loaded, click the Done button to close the window."),
    // 1
    QStringLiteral(
        "The Sample Pad plays a sample from its beginning each time you click the button that "
        "goes with it. Buttons that are greyed out belong to slots that have no sample loaded, so "
        "clicking them does nothing. It is the simplest way to play your samples in Thrummo: just "
        "click away."),
    // 2
    QStringLiteral(
        "The properties tool changes the frequency, the pan and the volume of every sample in the "
        "bank. The check box controls looping: when it is ticked the sample loops, and when it is "
        "not ticked it plays once. The pause button pauses the sample; click it again and the "
        "sample plays on from where it was paused. Slots that are not in use are greyed out, and "
        "their values cannot be changed until a sample is loaded into them."),
    // 3
    QStringLiteral(
        "The keyboard has a drop-down list in which you choose the sample to play. The "
        "play-as-well check box decides whether each key press plays the sample, or only changes "
        "its frequency while it is already playing. The set-frequency button makes the current "
        "frequency the centre frequency, which is key 6. With samples recorded at 22000 or 44000 "
        "Hz you can play the whole keyboard, from the lowest key to the highest one, and every "
        "key still gives its note."),
    // 4
    QStringLiteral(
        "The Tap Pad lets you tap out rhythms on the computer keyboard. First associate samples "
        "with keys through Key Associations in the File menu. The numeric keypad is a good choice "
        "for this, but Num Lock must then stay in one state while you play: changing Num Lock or "
        "Caps Lock changes what the keys send, and that can stop the keys you assigned from "
        "sounding. If a key stops working, set Num Lock and Caps Lock back to how they were when "
        "you assigned the keys."),
    // 5
    QStringLiteral(
        "Click the number of the sample that you want to associate with a key; an input box "
        "opens. Press the key that should play the sample and click OK. Several samples can share "
        "one key, and they then play together whenever that key is pressed. You can assign all 16 "
        "samples to a single key, or give the 16 samples 16 different keys, or anything in "
        "between. The Tap Pad then plays the samples of each key you press, and you can change "
        "the keys at any time."),
    // 6
    QStringLiteral(
        "Choose two samples in the two drop-down lists and set their volumes. Once the volumes "
        "are where you want them, press the enable button and move one of the volume bars: the "
        "other bar moves the opposite way by the same amount, so one sample fades in as the other "
        "fades out. Press the button again and the two bars move on their own once more, and each "
        "volume can again be set by itself without moving the other one."),
    // 7
    QStringLiteral(
        "Simple FX stops every sample that is playing and then plays the one sample you choose. I "
        "wanted this tool for the moment a groove has to stop dead and one sound has to ring out."),
    // 8
    QStringLiteral(
        "The Switch tool is the drum machine built into Thrummo. The scroll bar at the side "
        "chooses the sample in focus, and the drop-down list chooses the tempo in beats per "
        "minute. Below the controls are the stop, play and record buttons. Stop ends both playing "
        "and recording. Play plays the sequence up to the loop length; if you start playing at a "
        "position beyond the length, all 255 bars play until you press stop. Clicking the button "
        "of a step switches the sample on or off at that step: grey where it will play, black "
        "where it will not. The main feature is recording: press record, then tap the rhythm on "
        "the Tap Pad or the Sample Pad, and it is written into the grid as you play; all 16 "
        "samples can be recorded this way. Afterwards, go back to the Switch tool, press stop, "
        "set the position back to the start and press play to hear what you recorded. Steps that "
        "you recorded can be switched off again by clicking their buttons, and you can record "
        "more samples over the same bars as often as you like, one pass after the other, until "
        "the pattern sounds right; a pattern lives for as long as the Switch window stays open."),
    // 9
    QStringLiteral(
        "Press \"Start Recording\". The first time, it opens the properties tool so that you can "
        "choose the device to record from: choose the input you want if there is one, otherwise "
        "use the default, and make sure your system's sound settings select that input and do not "
        "mute it. After closing the properties window, press \"Start Recording\" again and the "
        "recording streams to disk. \"Stop Recording\" asks where to save the recorded wave file: "
        "choose a folder and a file name and click save. The recording is then written as a wave "
        "file. Until you save, the sound waits in a temporary file in the program's folder."),
    // 10 "About" opens the About box and has no text.
    {},
    // 11
    QStringLiteral(
        "The Modulate tool makes a sample sound slightly different each time it plays, so that a "
        "drum line does not sound too perfect, the way a plain drum machine would. Open the tool "
        "from the Tools menu or the tool bar, choose the sample, tick the modulate check box and "
        "choose by what percentage the volume, the pan and the frequency of the sample may change "
        "each time. Every time the sample plays it then varies by a random amount of up to that "
        "percentage. Small amounts suit longer samples, and larger amounts suit shorter ones, "
        "such as a hi-hat or a snare. There is no right setting: experiment until the drums sound "
        "played by hand rather than by a machine, and change the amounts while the pattern runs "
        "to hear the difference. Modulation is switched on and set for each sample on its own, so "
        "a kick drum can stay steady while the hi-hat above it moves a little with every hit. The "
        "random changes are made just before each play, from the pad, the keyboard, the Tap Pad "
        "or the Switch tool alike."),
};

}  // namespace

// Only passes the runtime and the form's name to the base. Label1_ stays null until build() makes
// the label.
frmHelpDisplay::frmHelpDisplay(Program& p) : Form(p.rt, "frmHelpDisplay") {}

// Topic 10 passes the range test and yields the empty table entry, while -1 or 12 never reaches
// the table; the caller gets an empty string either way. The result is a QString of the caller's
// own, so changing it leaves the table as it is.
QString frmHelpDisplay::helpText(int topic) {
  if (topic < 0 || topic > 11) return {};
  return kTexts[topic];
}

// If this family is not installed, Qt substitutes another, whose letter widths can move the line
// breaks and so change how many lines a text takes.
QFont frmHelpDisplay::textFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  // At 20 twips to the point, 7 points are 140 twips, so the label's 3375 twips hold 24 lines at
  // the very most, and fewer once line spacing is counted. A larger size costs both lines and
  // letters per line.
  f.setPointSizeF(7);
  return f;
}

// With the label that build() places at 120, 120, these sizes leave 4920 - 120 - 4695 = 105 twips
// free at the right and 3630 - 120 - 3375 = 135 at the bottom. Change them together with the Move
// there.
Form::Design frmHelpDisplay::design() const {
  Design d;
  d.clientWidth = 4920;
  d.clientHeight = 3630;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Help");
  return d;
}

void frmHelpDisplay::build() {
  // This is a copy of the window's colours; the change counts only once setPalette hands it back.
  QPalette pal = client()->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  client()->setPalette(pal);
  Label1_ = make<Label>(*this, client(), "Label1");
  Label1_->Move(120, 120, 4695, 3375);
  Label1_->setBackColor(Qt::black);
  Label1_->setForeColor(Qt::white);
  // The texts contain no line breaks of their own, so without wrapping a whole topic would run on
  // as a single line.
  Label1_->setWordWrap(true);
  Label1_->widget()->setFont(textFont());
}

// The number comes by non-const reference, so a caller must pass an int16_t variable and not a
// literal; it is only read here.
void frmHelpDisplay::ShowHelp(int16_t& Topic) {
  // 10 lies inside the table but is refused as well, because writing its empty entry would blank
  // the text already on show. The test comes before Label1(), so a refused number does not touch
  // the window at all.
  if (Topic < 0 || Topic > 11 || Topic == 10) return;
  Label1().setCaption(kTexts[Topic]);
}
