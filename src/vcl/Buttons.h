// The bitmap button.
#pragma once

#include <QString>

#include "StdCtrls.h"

// A button that shows a picture. Glyph names an image that holds NumGlyphs pictures of equal width
// side by side: the first for the enabled button, the second for the disabled one. The colour of
// the image's bottom-left pixel is drawn transparent.
class TBitBtn : public TButton {
  Q_OBJECT
  Q_PROPERTY(QString Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)

public:
  explicit TBitBtn(QWidget* AParent = nullptr);

  QString Glyph() const { return FGlyph; }
  void SetGlyph(const QString& AResource);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int ACount);

private:
  void UpdateIcon();

  QString FGlyph;
  int FNumGlyphs = 1;
};
