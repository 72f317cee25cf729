// The splash window and the About box: one dialog class with a bitmap
// button (control 113). The splash window's client area is exactly its
// bitmap, centred on the screen; the About box shows the credits while the
// button is held.
#pragma once

#include <QDialog>
#include <QPixmap>

class QPushButton;

class CVexoSplash : public QDialog {
 public:
  CVexoSplash(bool aboutBox, QWidget* parent);
  // Shows the splash window without taking the focus and paints it at once:
  // once the window system has put it on the screen, or after
  // kExposureWaitMs without that.
  void ShowSplash();
  static constexpr int kExposureWaitMs = 250;
  bool IsAboutBox() const { return m_bAbout; }
  QPushButton* GetBitmapButton() const { return m_pButton; }
  // The images: "SPLASH_BITMAP", "ABOUT_BITMAP", "CREDITS_BITMAP". The
  // splash's is the picture the build drew with Draw (tools/splashpicture.cpp),
  // so that the start draws no text for it; the others are drawn when asked.
  static QPixmap Bitmap(const char* name);
  // An image as the program draws it.
  static QPixmap Draw(const char* name);
  // The size of the splash's image.
  static constexpr int kSplashWidth = 420, kSplashHeight = 240;

 private:
  void AwaitExposure();

  bool m_bAbout;
  QPushButton* m_pButton;
};
