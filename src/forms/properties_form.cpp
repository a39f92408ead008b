/*
 * Builds the properties dialog over a PropertiesSession, which applies each change to the object
 * as it happens and settles it when the dialog closes. Three sliders set the angles in whole
 * degrees, six spin boxes set position and scale, and three labels show the box dimensions the
 * session computes. The constructor lays out the widgets and lets FormShow load the object's
 * values before it connects the change handlers, so the first fill is not taken for edits. done
 * sends OK to the session's Ok and every other close to Cancel.
 */
#include "forms/properties_form.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <cstdio>
#include <limits>

#include "editing/editor_session.h"
#include "editing/properties_commands.h"
#include "platform/qt_text.h"
#include "settings/language_texts.h"

namespace zelmor {

namespace {

// Output longer than 63 characters is cut; with the patterns used here, 1.5 under "%.3f m" gives
// "1.500 m".
QString Format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return QString::fromUtf8(text);
}

}  // namespace

TFProperties::TFProperties(EditorSession& session, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<PropertiesSession>(session)) {
  setObjectName(QStringLiteral("FProperties"));
  setWindowFlag(Qt::Tool);
  const Texts& texts = session.Text();
  auto text = [&](const char* key) { return Q(texts.TextAtPath(key)); };
  setWindowTitle(Q(StripAmpersands(texts.TextAtPath("popup\\Properties"))));
  auto* grid = new QGridLayout(this);
  // Labels 0 to 2 hold the angle captions with their degrees, 3 to 11 the captions of the nine
  // rows below, and 12 to 14 the three dimension values.
  for (int i = 0; i < 15; ++i) {
    labels_[static_cast<std::size_t>(i)] = new QLabel(this);
    labels_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
  }
  prefixes_ = {text("PropertiesWindow\\PitchAngle"), text("PropertiesWindow\\TurnAngle"),
               text("PropertiesWindow\\RollAngle")};
  for (int axis = 0; axis < 3; ++axis) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("TrackBar%1").arg(axis + 1));
    slider->setRange(0, 359);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    trackBars_[static_cast<std::size_t>(axis)] = slider;
    grid->addWidget(labels_[static_cast<std::size_t>(axis)], axis, 0);
    grid->addWidget(slider, axis, 1, 1, 3);
  }
  auto* reset = new QPushButton(text("PropertiesWindow\\ResetRotations"), this);
  reset->setObjectName(QStringLiteral("ButtonResetRotations"));
  reset->setAutoDefault(false);
  grid->addWidget(reset, 3, 0, 1, 4);
  const char* captions[9] = {
      "PropertiesWindow\\PositionX", "PropertiesWindow\\PositionY", "PropertiesWindow\\PositionZ",
      "PropertiesWindow\\ScaleX",    "PropertiesWindow\\ScaleY",    "PropertiesWindow\\ScaleZ",
      "PropertiesWindow\\DimX",      "PropertiesWindow\\DimY",      "PropertiesWindow\\DimZ"};
  for (int i = 0; i < 9; ++i) {
    labels_[static_cast<std::size_t>(3 + i)]->setText(text(captions[i]));
    grid->addWidget(labels_[static_cast<std::size_t>(3 + i)], 4 + i, 0);
  }
  // The fields accept any value a float can hold, since each value is cast to float before it
  // reaches the session.
  constexpr double kUnbounded = std::numeric_limits<float>::max();
  for (int i = 0; i < 6; ++i) {
    auto* field = new QDoubleSpinBox(this);
    field->setObjectName(QStringLiteral("FloatSpinEdit%1").arg(i + 1));
    field->setRange(-kUnbounded, kUnbounded);
    field->setDecimals(3);
    field->setSingleStep(0.1);
    // The C locale keeps a dot as the decimal sign whatever the system language.
    field->setLocale(QLocale::c());
    fields_[static_cast<std::size_t>(i)] = field;
    grid->addWidget(field, 4 + i, 1, 1, 3);
  }
  // The dimension values go in column 1 of rows 10 to 12, beside the Dim captions, where the six
  // spin boxes (rows 4 to 9) have ended.
  for (int i = 0; i < 3; ++i) grid->addWidget(labels_[static_cast<std::size_t>(12 + i)], 10 + i, 1);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("BitBtn1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  cancel->setObjectName(QStringLiteral("BitBtn2"));
  cancel->setAutoDefault(false);
  grid->addWidget(ok, 13, 2);
  grid->addWidget(cancel, 13, 3);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(reset, &QPushButton::clicked, this, [this] { model_->ResetRotations(); });
  FormShow();
  for (int axis = 0; axis < 3; ++axis)
    connect(trackBars_[static_cast<std::size_t>(axis)], &QSlider::valueChanged, this,
            [this, axis] { TrackBarChange(axis); });
  for (int i = 0; i < 6; ++i)
    connect(fields_[static_cast<std::size_t>(i)], &QDoubleSpinBox::valueChanged, this,
            [this, i](double value) {
              const auto v = static_cast<float>(value);
              if (i < 3)
                model_->SetPosition(i, i == 2 ? -v : v);  // z shown with the opposite sign
              else
                model_->SetScale(i - 3, v);
              // Moves along y or z skip the dimension refresh; x position and every scale change
              // refresh it.
              if (i != 1 && i != 2) UpdateDimensions();
            });
}

TFProperties::~TFProperties() = default;

void TFProperties::FormShow() {
  // The sliders take the angles in whole degrees, and the object with them.
  const glm::vec3& angles = model_->OpeningAngles();
  for (int axis = 0; axis < 3; ++axis) {
    QSlider* slider = trackBars_[static_cast<std::size_t>(axis)];
    const QSignalBlocker block(slider);
    // The cast truncates, so an angle of 45.9 shows as 45 and is then written back to the object
    // as 45 through TrackBarChange.
    slider->setValue(static_cast<int>(angles[axis]));
    TrackBarChange(axis);
  }
  // The fields show three decimals, and the object takes the values shown.
  const TGLBaseSceneObject& o = model_->Object();
  const glm::vec3 position = o.Position.AsAffine();
  const glm::vec3 scale(o.Scale.AsVector());
  // z goes in negated, the sign the field shows, and the loop negates it again before SetPosition,
  // so the object keeps its own sign.
  const double shown[6] = {RoundedToThousandths(position.x),  RoundedToThousandths(position.y),
                           RoundedToThousandths(-position.z), RoundedToThousandths(scale.x),
                           RoundedToThousandths(scale.y),     RoundedToThousandths(scale.z)};
  for (int i = 0; i < 6; ++i) {
    QDoubleSpinBox* field = fields_[static_cast<std::size_t>(i)];
    const QSignalBlocker block(field);
    field->setValue(shown[i]);
    const auto v = static_cast<float>(shown[i]);
    if (i < 3)
      model_->SetPosition(i, i == 2 ? -v : v);
    else
      model_->SetScale(i - 3, v);
  }
  UpdateDimensions();
}

void TFProperties::TrackBarChange(int axis) {
  const int position = trackBars_[static_cast<std::size_t>(axis)]->value();
  // A slider at 90 gives its label the caption followed by " : 90 °"; the dimensions are then
  // recomputed after the angle reaches the session.
  labels_[static_cast<std::size_t>(axis)]->setText(prefixes_[static_cast<std::size_t>(axis)] +
                                                   Format(" : %.0f °", position));
  model_->SetAngle(axis, static_cast<float>(position));
  UpdateDimensions();
}

void TFProperties::UpdateDimensions() {
  // A flat box leaves the labels as they were.
  if (const auto size = model_->Dimensions())
    for (int i = 0; i < 3; ++i)
      labels_[static_cast<std::size_t>(12 + i)]->setText(Format("%.3f m", (*size)[i]));
}

void TFProperties::done(int result) {
  if (result == QDialog::Accepted)
    model_->Ok();
  else
    model_->Cancel();
  QDialog::done(result);
}

void TFProperties::Open(EditorSession& session, QWidget* parent) {
  // Nothing opens while the session state reports Occupe, or without a main selected object, which
  // the constructor requires.
  if (session.State().Occupe() || !session.Selected().Main()) return;
  TFProperties dialog(session, parent);
  // The dialog lives on the stack, so its session model is released when exec returns.
  dialog.exec();
}

}  // namespace zelmor
