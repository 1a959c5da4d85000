// The program that every object of one logic library is linked into, with only the
// libraries that library may use; it is built, never run (cmake/kesrow.cmake).
int main() { return 0; }
