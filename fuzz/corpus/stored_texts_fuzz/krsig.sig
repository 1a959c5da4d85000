"Ann
-- 
says "hello", twice"
