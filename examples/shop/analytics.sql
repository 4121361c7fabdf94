-- Analytics: events and daily aggregates. Attached as schema "analytics".
CREATE TABLE analytics.sessions (
    id           INTEGER PRIMARY KEY,
    customer_id  INTEGER,
    started_at   TEXT NOT NULL,
    user_agent   TEXT,
    country      TEXT
);

CREATE TABLE analytics.page_views (
    id          INTEGER PRIMARY KEY,
    session_id  INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    path        TEXT NOT NULL,
    viewed_at   TEXT NOT NULL,
    referrer    TEXT
);
CREATE INDEX analytics.page_views_session ON page_views(session_id);
CREATE INDEX analytics.page_views_path ON page_views(path);

CREATE TABLE analytics.events (
    id          INTEGER PRIMARY KEY,
    session_id  INTEGER REFERENCES sessions(id) ON DELETE SET NULL,
    name        TEXT NOT NULL,
    product_id  INTEGER,
    payload     TEXT,
    at          TEXT NOT NULL
);
CREATE INDEX analytics.events_name ON events(name);

CREATE TABLE analytics.experiments (
    id        INTEGER PRIMARY KEY,
    key       TEXT NOT NULL UNIQUE,
    started   TEXT NOT NULL,
    ended     TEXT
);

CREATE TABLE analytics.experiment_assignments (
    experiment_id  INTEGER NOT NULL REFERENCES experiments(id) ON DELETE CASCADE,
    session_id     INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    variant        TEXT NOT NULL,
    PRIMARY KEY (experiment_id, session_id)
);

CREATE TABLE analytics.daily_sales (
    day          TEXT NOT NULL,
    product_id   INTEGER NOT NULL,
    units        INTEGER NOT NULL,
    revenue_cents INTEGER NOT NULL,
    PRIMARY KEY (day, product_id)
) WITHOUT ROWID;

CREATE VIEW analytics.funnel AS
    SELECT name, count(*) AS events, count(DISTINCT session_id) AS sessions
    FROM events GROUP BY name;

CREATE VIEW analytics.top_pages AS
    SELECT path, count(*) AS views FROM page_views GROUP BY path ORDER BY views DESC LIMIT 50;

INSERT INTO analytics.sessions (id, customer_id, started_at, user_agent, country)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)
    SELECT i, CASE WHEN i % 3 THEN 1 + (i * 11) % 2500 END, datetime('2023-01-01', '+' || (i * 7) || ' minutes'),
           CASE i % 4 WHEN 0 THEN 'firefox' WHEN 1 THEN 'chrome' WHEN 2 THEN 'safari' END,
           CASE i % 5 WHEN 0 THEN 'ES' WHEN 1 THEN 'FR' ELSE 'PT' END FROM n;

INSERT INTO analytics.page_views (session_id, path, viewed_at, referrer)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)
    SELECT 1 + i % 6000, '/products/' || (1 + (i * 7) % 800), datetime('2023-01-01', '+' || i || ' minutes'),
           CASE WHEN i % 9 = 0 THEN 'https://search.example' END FROM n;

INSERT INTO analytics.events (session_id, name, product_id, payload, at)
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
    SELECT CASE WHEN i % 50 THEN 1 + i % 6000 END,
           CASE i % 5 WHEN 0 THEN 'view_item' WHEN 1 THEN 'add_to_cart' WHEN 2 THEN 'begin_checkout'
                      WHEN 3 THEN 'purchase' ELSE 'search' END,
           CASE WHEN i % 5 != 4 THEN 1 + (i * 3) % 800 END, NULL, datetime('2023-01-01', '+' || i || ' minutes') FROM n;

INSERT INTO analytics.experiments (id, key, started, ended)
    VALUES (1, 'checkout-button-colour', '2023-02-01', '2023-03-01'), (2, 'free-shipping-banner', '2023-04-01', NULL);

INSERT INTO analytics.experiment_assignments (experiment_id, session_id, variant)
    SELECT 1 + s.id % 2, s.id, CASE WHEN s.id % 4 < 2 THEN 'a' ELSE 'b' END
    FROM analytics.sessions s WHERE s.id % 3 = 0;

INSERT INTO analytics.daily_sales (day, product_id, units, revenue_cents)
    SELECT date(o.placed_at), oi.product_id, sum(oi.quantity), sum(oi.quantity * oi.unit_cents)
    FROM main.orders o JOIN main.order_items oi ON oi.order_id = o.id
    WHERE o.status != 'cancelled'
    GROUP BY date(o.placed_at), oi.product_id;
