// Golden input for the meta-object compiler that is never compiled: forms that the moc
// reads although the C++ compiler would not take them as they stand here.

class Sections : public QObject
{
    Q_OBJECT
private:
slots: // a bare slots: keeps the access in force
    void privateBare();
signals:
    void changed();
slots: // after signals: that is protected, as `signals` expands to `protected`
    void protectedBare();

public slots:
#if SOME_FEATURE
    void featureOn(int);
#else
    void featureOff(int);
#endif
    // Preprocessor lines are not evaluated: both branches above are in the table.
};
