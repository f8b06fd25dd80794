// The program's main block: the application object, the one form, the message loop.
#include "main/main.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
  return Application->Run();
}
