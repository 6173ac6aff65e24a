// "Output Options": where a report goes, asked before every run of the
// default report output: the printer, the preview, or a file written by one
// of the three renderers.
#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TOutputOptions;
}

class TOutputOptions : public QDialog {
    Q_OBJECT
public:
    enum Destination { ToPrinter, ToPreview, ToFile };
    // The renderers, in the order of the format list.
    enum Format { Pdf, Html, Rtf };

    explicit TOutputOptions(QWidget *parent = nullptr);
    ~TOutputOptions() override;

    // The choice, read after OK.
    Destination destination() const;
    Format format() const;
    // The file's full path: a name typed without a folder lies in
    // startFolder().
    QString fileName() const;
    int copies() const;

    // Where the file dialog starts: the user's documents folder.
    static QString startFolder();

    // Display name and file mask of each renderer.
    static QString formatName(Format format);
    static QString formatMask(Format format);

private slots:
    void BrowseClick();
    void OkClick();
    void UpdateControls();

private:
    std::unique_ptr<Ui::TOutputOptions> ui;
};
