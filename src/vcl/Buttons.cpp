// The bitmap button.
#include "Buttons.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// Turns an image resource into the button's icon. Either setter rebuilds the icon from both stored
// values, so they may be called in any order.
TBitBtn::TBitBtn(QWidget* AParent) : TButton(AParent) {}

void TBitBtn::SetGlyph(const QString& AResource) {
  FGlyph = AResource;
  UpdateIcon();
}

void TBitBtn::SetNumGlyphs(int ACount) {
  // UpdateIcon divides by this count, so it is kept at 1 or more.
  FNumGlyphs = ACount < 1 ? 1 : ACount;
  UpdateIcon();
}

void TBitBtn::UpdateIcon() {
  QImage image(FGlyph);
  if (image.isNull()) {
    setIcon({});
    return;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = image.pixel(0, image.height() - 1);
  // Whole pixels only: 33 wide with 2 pictures gives 16 each, the last column unused.
  const int width = image.width() / FNumGlyphs;
  const auto picture = [&](int AIndex) {
    QPixmap pixmap = QPixmap::fromImage(image.copy(AIndex * width, 0, width, image.height()));
    pixmap.setMask(pixmap.createMaskFromColor(QColor::fromRgb(transparent), Qt::MaskInColor));
    return pixmap;
  };
  QIcon icon;
  icon.addPixmap(picture(0), QIcon::Normal);
  icon.addPixmap(picture(FNumGlyphs > 1 ? 1 : 0), QIcon::Disabled);
  setIcon(icon);
  setIconSize(QSize(width, image.height()));
}
